#pragma once
// The sample quotations installed with the program, which the file dialog offers while no
// quotation has been opened yet.

#include <QString>

// The installed sample folder (<prefix>/share/prendal/exemplos), found from the folder of the
// program's executable so that an unpacked or moved installation finds its own; empty when it
// does not exist, as when the program runs from its build folder.
QString pastaExemplos(const QString& pastaPrograma);
