// The file-system services through which the host measures, makes, fills, moves and deletes its
// files: the one replaceable layer of the process, which the transfer reader opens its modules
// through too, and so lives in the lowest room (iso8211/sio_FileSystem.h). The host knows it by
// its own name.
#pragma once

#include "iso8211/sio_FileSystem.h"

using ZlFileSystem = sio_FileSystem;
