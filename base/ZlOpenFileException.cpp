/*
 * Both constructors end in the byte form of the path, used for the message and path().
 */
#include "base/ZlOpenFileException.h"

#include "base/PathBytes.h"

ZlOpenFileException::ZlOpenFileException(const std::string& path)
    : BaseException("Cannot open the file for reading: " + path), path_(path) {}

ZlOpenFileException::ZlOpenFileException(const std::wstring& path)
    : ZlOpenFileException(base::WideToBytes(path)) {}
