// Files and file systems as both sides see them.
//
// A file system is a record of procedures (ASFileSysRec) that the engine
// calls to open, read, write, position, size and close the files named by
// its path names. A null ASFileSys is the engine's own file system of disk
// files (path names from OrbiSupport PathFromText). Any other record is a
// custom one: its path names are whatever it says they are (the engine only
// hands them back to its procedures), made by OrbiSupport FileSysMakePathName
// and given back with ReleasePathName.
//
// Reading or writing a file: FileOpen (fs, path, mode) gives an ASFile;
// FileRead / FileWrite move bytes at the file's position, FileSetPos /
// FileGetPos / FileGetEOF / FileSetEOF position and size it, FileClose ends
// it (see catalogue/Files.h). Positions and sizes are 64-bit; a file system
// that cannot address as much reports its own error.
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

using ASInt64 = std::int64_t;

// An open file of the engine.
struct ASFileRec;
using ASFile = ASFileRec*;

// Open modes, combined with |.
inline constexpr ASInt32 kFileRead = 0x1;
// Writing; a disk file is made when it does not exist and keeps what it
// holds otherwise.
inline constexpr ASInt32 kFileWrite = 0x2;
// With kFileWrite: the file starts empty.
inline constexpr ASInt32 kFileCreate = 0x4;
// With kFileWrite | kFileCreate on the disk file system: the bytes go to a
// new file beside the target, which FileCommit renames over it; a file
// closed without a commit is removed and the target stays as it was. Other
// file systems write to the file itself, and FileCommit only closes it.
inline constexpr ASInt32 kFileReplace = 0x8;

// A custom file system's own handle of one open file.
using FileSysHandle = void*;

// The procedures of a file system. Those returning ASErrorCode answer 0 on
// success. read and write answer the number of bytes moved, or a negative
// value on failure: the negated engine error code when they have one to
// give, else -1.
struct ASFileSysRec {
  ASUns32 size = sizeof(ASFileSysRec);
  ASErrorCode (*open)(ASPathName path, ASInt32 mode, FileSysHandle* result) = nullptr;
  ASErrorCode (*close)(FileSysHandle file) = nullptr;
  ASErrorCode (*flush)(FileSysHandle file) = nullptr;
  ASErrorCode (*setPosition)(FileSysHandle file, ASInt64 position) = nullptr;
  ASErrorCode (*getPosition)(FileSysHandle file, ASInt64* result) = nullptr;
  // Truncates or extends the file to length.
  ASErrorCode (*setEndOfFile)(FileSysHandle file, ASInt64 length) = nullptr;
  ASErrorCode (*getEndOfFile)(FileSysHandle file, ASInt64* result) = nullptr;
  ASInt64 (*read)(void* buffer, ASSize itemSize, ASSize itemCount, FileSysHandle file) = nullptr;
  ASInt64 (*write)(const void* buffer, ASSize itemSize, ASSize itemCount, FileSysHandle file) = nullptr;
  ASErrorCode (*remove)(ASPathName path) = nullptr;
  ASErrorCode (*rename)(ASPathName from, ASPathName to) = nullptr;
  ASBool (*isSameFile)(ASPathName first, ASPathName second) = nullptr;
  void* getName = nullptr;
  void* getTempPathName = nullptr;
  ASPathName (*copyPathName)(ASPathName path) = nullptr;
  void* pathToText = nullptr;
  void* pathFromText = nullptr;
  void (*disposePathName)(ASPathName path) = nullptr;
  ASAtom (*getFileSysName)() = nullptr;
  ASInt64 (*getFreeSpace)(ASPathName path) = nullptr;
  void* reserved[46] = {};
};

}  // namespace kestrel
