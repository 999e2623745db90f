/* _osminor: the DOS version these programs report, 3.30. */
unsigned char _osminor = 30;
