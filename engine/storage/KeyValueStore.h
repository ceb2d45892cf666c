#pragma once

// Persistent booleans by key ("user defaults").
//
//   auto& store = qe::KeyValueStore::shared();      // "settings.store" in the writable folder
//   bool done = store.getBool("FlavourDone3", false);
//   store.setBool("FlavourDone3", true);
//   store.flush();                                   // on disk now; survives a crash
//
// setBool changes memory only; flush writes the whole store with writeFileAtomically, so a
// crash or kill at any moment leaves the previous file or the new one. A missing file is simply
// an empty store. What a child made is never thrown away:
// - A file that is there but cannot be read (no permission, or not a regular file: a FIFO, a
//   device, a folder) is left alone for the whole run: one warning, changes stay in memory.
//   Only regular files are opened, without blocking, and the size is checked before reading.
// - A file that reads but does not check out (damaged, or over the size limit) gives the
//   defaults and one warning; the next flush first renames it to "<file>.damaged" (the newest
//   damaged file replaces an older one) and then writes the new store.
// - One process writes a store: the first takes a lock on "<file>.lock" beside it and removes
//   the temporaries that killed writers left behind; another process reads the file, says once
//   that the store is in use and keeps its changes in memory. Stores of one process on the same
//   file (and copies of a store) share the lock.
//
// Keys are data: any byte string (empty, with '=', newlines, NUL, UTF-8, very long) is a key and
// is escaped in the file; a key never takes part in choosing where the file is written.
//
// File format (text, one entry a line, '\n' line ends):
//   quillamon-store 1
//   <key>=true|false            one line per key, in increasing byte order of the raw keys
//   checksum <16 lowercase hex> FNV-1a 64 of every byte before this line
// In <key>, '\\' is "\\\\", '=' is "\\=", and every byte outside 0x20..0x7e is "\\xHH" (lowercase).
// Only that exact form is accepted: whatever parse accepts, serialize writes back byte for byte.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/FileSystem.h"

namespace qe {

class KeyValueStore {
  public:
    using Entries = std::map<std::string, bool>;

    // Loads `filePath` now. An empty path gives a store that lives in memory only (flush fails).
    explicit KeyValueStore(std::string filePath);

    // The current engine's store, "settings.store" in FileSystem::shared()'s writable folder,
    // loaded on first use.
    static KeyValueStore& shared();
    static constexpr const char* kFileName = "settings.store";
    // Flushes the process-wide store if it was ever used (at the program's end).
    static bool flushShared();

    bool getBool(const std::string& key, bool defaultValue = false) const;
    void setBool(const std::string& key, bool value);
    bool contains(const std::string& key) const { return entries_.count(key) != 0; }
    const Entries& entries() const { return entries_; }

    // Writes the store if anything changed since the last good write (or the file on disk was
    // bad). True when the file now holds the store.
    bool flush();

    const std::string& path() const { return path_; }
    // True when the load found an unreadable or corrupt file.
    bool loadedBrokenFile() const { return loadedBroken_; }
    // True when this store never writes its file: it could not be read, another process holds
    // the store, or there is no path. Changes live in memory only.
    bool keepsChangesInMemory() const { return leaveAlone_ || path_.empty(); }
    std::string damagedPath() const { return path_ + ".damaged"; }
    std::string lockPath() const { return path_ + ".lock"; }

    // The file format, for tests and the fuzzer.
    static std::optional<Entries> parse(std::string_view bytes);
    static std::string serialize(const Entries& entries);

  private:
    std::string path_;
    Entries entries_;
    bool dirty_ = false;
    bool loadedBroken_ = false;
    bool leaveAlone_ = false;
    bool damaged_ = false;  // the file on disk is kept as damagedPath() before it is replaced
    std::shared_ptr<FileLock> lock_;
};

}  // namespace qe
