// The one scan of the current directory that fills the item table.
#pragma once

// Fills the item table afresh with the ordinary files of the current
// directory that have a DOS shape, .BAK files left out.
void scan_directory();
