#pragma once
// The text a rich-text box prints. Plain text prints unchanged; text in RTF (as a rich-text editor
// stores it) prints its characters and paragraphs, without its formatting codes.

#include <QString>

namespace printing {

// Plain text of `text`: unchanged unless it starts with "{\rtf". Font tables, colour tables,
// style sheets, pictures and other hidden groups are dropped; \par and \line end lines; \'hh
// (Windows-1252) and \uN give their characters.
QString richTextToPlain(const QString& text);

}  // namespace printing
