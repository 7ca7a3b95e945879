// The texts the import object gives its host, each from the one place that defines it: its task
// descriptions are the plug-in's string table entries under these keys (LocStrings, read
// through LocalizationManager), and its two failure messages are spelt here, as the host knows
// them ("Cann't" on purpose). Hosts that tell the import's phases and failures apart (the
// command-line program) compare with these.
#pragma once

// Keys of the task descriptions: while the cells are read, and while the grid is reprojected.
inline constexpr char kTaskKey_Reading[] = "taskdescription";
inline constexpr char kTaskKey_Reprojection[] = "taskDescription_reprojection";

// The message of ZlIncorrectFileFormatException for a file the import does not take.
inline constexpr char msgError_CannotImportFile[] = "Cann't import file";
// The message of every failure of the import itself (its cause, when known, is the inner
// exception).
inline constexpr char msgError_Importing[] = "Importing error";
