/* _osmajor: the DOS version these programs report, 3.30. */
unsigned char _osmajor = 3;
