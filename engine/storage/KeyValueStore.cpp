/*
 * Loads a small text file of booleans into a map, serves reads and changes from that map, and
 * writes the whole of it back on flush. The constructor takes the file's lock, then reads and
 * parses, and leaves in the flags what a later flush may do: dirty_ asks for a write, damaged_ for
 * a rename before it, and leaveAlone_ forbids both. parse and serialize mirror each other through
 * parseEntry and appendEscapedKey, so a change to one side needs the same change on the other.
 */
#include "engine/storage/KeyValueStore.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/services/Engine.h"
#include "engine/storage/FileSystem.h"

namespace qe {

namespace {

constexpr std::string_view kHeader = "quillamon-store 1\n";
constexpr std::string_view kChecksumPrefix = "checksum ";
constexpr size_t kChecksumDigits = 16;
// Far above anything the game stores; keeps a huge stray file from eating memory.
constexpr size_t kMaxFileSize = 64u << 20;

// The loop reads unsigned char because a signed byte such as 0xff would be sign-extended and flip
// the upper 56 bits of h too. The multiplication wraps modulo 2^64, which is well defined for
// unsigned types.
uint64_t fnv1a64(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

const char kHex[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not canonical
}

// Bytes that stand for themselves in a key. Space is escaped so that no entry line can look
// like the checksum line.
bool isPlainKeyByte(unsigned char c) {
    return c > 0x20 && c < 0x7f && c != '\\' && c != '=';
}

// Unsigned bytes keep c >> 4 within 0..15 for values from 0x80 up. The key "a b=" comes out as
// a\x20b\=, and an empty key adds nothing, so its line starts with '='.
void appendEscapedKey(std::string& out, const std::string& key) {
    for (unsigned char c : key) {
        if (isPlainKeyByte(c)) {
            out += static_cast<char>(c);
        } else if (c == '\\' || c == '=') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// Parses one entry line (without its '\n'). Accepts only what appendEscapedKey writes.
bool parseEntry(std::string_view line, std::string& key, bool& value) {
    key.clear();
    size_t i = 0;
    for (;;) {
        if (i >= line.size()) return false;  // no '='
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '=') break;
        if (c != '\\') {
            if (!isPlainKeyByte(c)) return false;
            key += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 >= line.size()) return false;
        char e = line[i + 1];
        if (e == '\\' || e == '=') {
            key += e;
            i += 2;
            continue;
        }
        // A \xHH escape takes four characters, so index i + 3 must still lie inside the line.
        if (e != 'x' || i + 3 >= line.size()) return false;
        int hi = hexValue(line[i + 2]);
        int lo = hexValue(line[i + 3]);
        if (hi < 0 || lo < 0) return false;
        unsigned char b = static_cast<unsigned char>(hi * 16 + lo);
        // A byte that has a shorter spelling is refused in hex: \x41 fails because 'A' stands for
        // itself, while \x0a gives 0 * 16 + 10 = 10 and is taken.
        if (isPlainKeyByte(b) || b == '\\' || b == '=') return false;
        key += static_cast<char>(b);
        i += 4;
    }
    // i stands on the first unescaped '='. What follows must match in full, so a carriage return
    // before the line end makes the entry fail.
    std::string_view rest = line.substr(i + 1);
    if (rest == "true") {
        value = true;
    } else if (rest == "false") {
        value = false;
    } else {
        return false;
    }
    return true;
}

// The locks this process holds, by lock file, so that every store of the process on one file
// shares one (a second flock of the same process would be refused). The pid keeps a forked
// child from taking its parent's lock for its own.
struct HeldLock {
    pid_t pid = 0;
    std::weak_ptr<FileLock> lock;
};
std::mutex g_locksMutex;
std::map<std::string, HeldLock> g_locks;

FileLock::State acquireLock(const std::string& lockPath, std::shared_ptr<FileLock>& out,
                            std::string* why) {
    std::lock_guard<std::mutex> guard(g_locksMutex);
    // Creates an empty record the first time a path is seen. A failed attempt leaves the record as
    // it was, so the next store on that file tries again.
    HeldLock& held = g_locks[lockPath];
    if (held.pid == ::getpid()) {
        if (auto lock = held.lock.lock()) {
            out = lock;
            return FileLock::State::Held;
        }
    }
    auto lock = std::make_shared<FileLock>();
    FileLock::State state = lock->acquire(lockPath, why);
    if (state != FileLock::State::Held) return state;
    held = {::getpid(), lock};
    out = lock;
    // Nobody else writes here now: a temporary beside the file is a killed writer's.
    std::string storePath = lockPath.substr(0, lockPath.size() - 5);  // without ".lock"
    // Reached only when the lock is newly taken. The early return above skips it, so a second
    // store cannot remove a temporary that the first one is still writing.
    removeStaleTemporaries(storePath);
    return state;
}

}  // namespace

std::optional<KeyValueStore::Entries> KeyValueStore::parse(std::string_view bytes) {
    if (bytes.size() > kMaxFileSize) return std::nullopt;
    if (bytes.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    Entries entries;
    size_t pos = kHeader.size();
    std::string key;
    // Points at the key inside the map node, which stays in place as entries are added. The local
    // key is overwritten for each line, so it could not serve for the comparison.
    const std::string* previous = nullptr;
    for (;;) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) return std::nullopt;  // truncated
        std::string_view line = bytes.substr(pos, end - pos);
        if (line.substr(0, kChecksumPrefix.size()) == kChecksumPrefix) {
            if (end + 1 != bytes.size()) return std::nullopt;  // bytes after the checksum
            std::string_view digits = line.substr(kChecksumPrefix.size());
            if (digits.size() != kChecksumDigits) return std::nullopt;
            uint64_t stored = 0;
            for (char c : digits) {
                int v = hexValue(c);
                if (v < 0) return std::nullopt;
                // Each digit moves the earlier ones up four bits: "1f" at the end gives 0x1, then
                // 0x1f. Sixteen digits fill the 64 bits exactly.
                stored = stored << 4 | static_cast<uint64_t>(v);
            }
            // pos is the start of the checksum line, so the sum covers the header and the entries
            // with their newlines, just what serialize has in out when it takes its own sum.
            if (stored != fnv1a64(bytes.substr(0, pos))) return std::nullopt;
            return entries;
        }
        bool value = false;
        if (!parseEntry(line, key, value)) return std::nullopt;
        // Strictly increasing keys: no duplicates, and one file per set of entries.
        if (previous && !(*previous < key)) return std::nullopt;
        previous = &entries.emplace_hint(entries.end(), key, value)->first;
        pos = end + 1;
    }
}

std::string KeyValueStore::serialize(const Entries& entries) {
    std::string out(kHeader);
    for (const auto& [key, value] : entries) {
        appendEscapedKey(out, key);
        out += value ? "=true\n" : "=false\n";
    }
    uint64_t sum = fnv1a64(out);
    out += kChecksumPrefix;
    // Highest four bits first, leading zeros kept, which gives the 16 digits that parse insists
    // on.
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(sum >> shift) & 15];
    out += '\n';
    return out;
}

KeyValueStore::KeyValueStore(std::string filePath) : path_(std::move(filePath)) {
    if (path_.empty()) return;
    const std::string shown = printable(path_);
    std::string why;
    // Locking before reading keeps another process that honours the lock from replacing the file
    // between this load and a later flush. When the lock is held elsewhere the file is still read
    // below, so saved values are seen.
    switch (acquireLock(lockPath(), lock_, &why)) {
        case FileLock::State::Held:
            break;
        case FileLock::State::HeldElsewhere:
            logf(LogLevel::Warn,
                 "the settings file %s is in use by another running game; changes made in this "
                 "one are kept in memory only",
                 shown.c_str());
            leaveAlone_ = true;
            break;
        case FileLock::State::Unavailable:
            // A read-only folder, say: a flush will fail and say why.
            break;
    }
    std::vector<uint8_t> bytes;
    switch (readRegularFile(path_, bytes, kMaxFileSize, &why)) {
        case ReadResult::Ok:
            break;
        case ReadResult::Missing:
            return;  // first run
        case ReadResult::NotRegular:
        case ReadResult::Failed:
            logf(LogLevel::Warn,
                 "cannot read the settings file %s (%s); it is left as it is, and changes made "
                 "now are kept in memory only",
                 shown.c_str(), why.c_str());
            loadedBroken_ = true;
            leaveAlone_ = true;
            return;
        case ReadResult::TooLarge:
            logf(LogLevel::Warn,
                 "the settings file %s is damaged (%s); using defaults, the old file is kept "
                 "as %s",
                 shown.c_str(), why.c_str(), printable(damagedPath()).c_str());
            // dirty_ is set although nothing was changed, so the next flush replaces the bad file
            // even if setBool is never called.
            loadedBroken_ = damaged_ = dirty_ = true;
            return;
    }
    auto parsed =
        parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed) {
        logf(LogLevel::Warn,
             "the settings file %s is damaged; using defaults, the old file is kept as %s",
             shown.c_str(), printable(damagedPath()).c_str());
        loadedBroken_ = damaged_ = dirty_ = true;
        return;
    }
    entries_ = std::move(*parsed);
}

KeyValueStore& KeyValueStore::shared() {
    return Engine::current().get<KeyValueStore>(ServiceStage::Store, "store", [] {
        return std::make_unique<KeyValueStore>(FileSystem::shared().writablePath(kFileName));
    });
}

bool KeyValueStore::flushShared() {
    // find does not create the store, so a run that never used it loads nothing here and counts as
    // a success.
    KeyValueStore* store = Engine::current().find<KeyValueStore>();
    return store ? store->flush() : true;
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? defaultValue : it->second;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    // emplace leaves an existing value alone. Setting false on an absent key still adds an entry
    // and marks the store dirty, because contains and entries then differ.
    auto [it, inserted] = entries_.emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

bool KeyValueStore::flush() {
    if (!dirty_) return true;
    if (path_.empty()) {
        warnOnce("store-no-folder", "settings cannot be saved: there is no writable folder");
        return false;
    }
    // Tested before the rename below: a process without the lock must not move the owner's file
    // aside, even if it found that file damaged.
    if (leaveAlone_) return false;  // said once, when it was loaded
    // The rename has to come before the write, which would otherwise replace the old contents.
    // ENOENT is accepted because then there is nothing left to keep.
    if (damaged_) {
        // Keep what was there: it may hold flavours a repair could bring back.
        if (std::rename(path_.c_str(), damagedPath().c_str()) != 0 && errno != ENOENT) {
            // Copied at once, since the calls that build the message may change errno.
            int saved = errno;
            logf(LogLevel::Warn, "cannot keep the damaged settings file %s as %s (%s); it stays",
                 printable(path_).c_str(), printable(damagedPath()).c_str(), std::strerror(saved));
            return false;
        }
        // Cleared before the write, so a retry after a failed write does not rename again.
        damaged_ = false;
    }
    // A failed write leaves dirty_ set, and the next flush tries again.
    if (!writeFileAtomically(path_, serialize(entries_))) return false;
    dirty_ = false;
    return true;
}

}  // namespace qe
