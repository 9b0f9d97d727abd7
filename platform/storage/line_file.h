// Files of one line per record, appended to by processes that may be killed mid-write: a kill
// can stop a write at a page boundary, so such a file may end in half a line.
#pragma once

// True when the open file `fd` (opened for reading too) is not empty and does not end in a
// newline: the next record must start on a line of its own rather than be glued to the cut one.
bool EndsInACutLine(int fd);
