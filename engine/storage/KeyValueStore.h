#pragma once

// Persistent booleans by key ("user defaults").
//
//   auto& store = qe::KeyValueStore::shared();      // "settings.store" in the writable folder
//   bool done = store.getBool("FlavourDone3", false);
//   store.setBool("FlavourDone3", true);
//   store.flush();                                   // on disk now; survives a crash
//
// setBool changes memory only; flush writes the whole store with writeFileAtomically, so a
// crash or kill at any moment leaves the previous file or the new one. A file that cannot be
// read or does not check out gives the defaults and one warning, and the next flush replaces
// it with a good one. A missing file is simply an empty store.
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
#include <optional>
#include <string>
#include <string_view>

namespace qe {

class KeyValueStore {
  public:
    using Entries = std::map<std::string, bool>;

    // Loads `filePath` now. An empty path gives a store that lives in memory only (flush fails).
    explicit KeyValueStore(std::string filePath);

    // The process-wide store, "settings.store" in FileSystem::shared()'s writable folder,
    // loaded on first use.
    static KeyValueStore& shared();
    static constexpr const char* kFileName = "settings.store";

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

    // The file format, for tests and the fuzzer.
    static std::optional<Entries> parse(std::string_view bytes);
    static std::string serialize(const Entries& entries);

  private:
    std::string path_;
    Entries entries_;
    bool dirty_ = false;
    bool loadedBroken_ = false;
};

}  // namespace qe
