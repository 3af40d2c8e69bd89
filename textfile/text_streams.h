// Text files in the Windows console convention: lines end in CR LF, a Ctrl-Z byte ends the text.
// TextReader drops every CR and stops at the first 0x1A; TextWriter writes every LF as CR LF.
// Inside the program a line ends with a single LF. Bytes are bytes: zero bytes are plain data.
// An input file that begins with a UTF-16 byte order mark (FF FE, but not FF FE 00 00, the mark of
// UTF-32; or FE FF) is UTF-16 text instead: the same conventions hold for its 16-bit units in its
// byte order, and the copy is UTF-16 text in that order, led by the mark.
#pragma once

#include "textfile/text_reader.h"
#include "textfile/text_writer.h"
