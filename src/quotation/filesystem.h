#pragma once
// The quotation reaches the disk only through the file-system seam of the files layer.

#include "files/filesystem.h"

namespace quotation {

using files::FileResult;
using files::FileSystem;
using files::LocalFileSystem;

}  // namespace quotation
