// The zip writer of the user-data export: packs files into one standard zip
// archive (deflate), each under its bare file name.
#pragma once

#include <string>
#include <vector>

// Writes every file of files (full paths) into archiveName, created or
// replaced. The archive is written beside its final name first and takes that
// name only when complete, so a failure never leaves a half archive in place
// of a good one. False when an input file is missing or unreadable, two files
// share a name, the archive can't be written, or a file exceeds 4 GB.
bool ZipFiles(const std::string& archiveName, const std::vector<std::string>& files);
