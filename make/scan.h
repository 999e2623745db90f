// The one scan of the current directory that fills the item table.
#pragma once

void scan_directory();
