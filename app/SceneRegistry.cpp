/*
 * Keeps the scene records in one store and answers lookups by class name or route code. The store
 * is filled from gameRecords on first use; a Registration adds to its end and takes its record off
 * again when destroyed. Lookups walk a view of pointers, rebuilt after each change, and the first
 * match wins. The start-up check runs the flow rules through the same lookups, borrowing the
 * globals LEVEL, IsAppleDone and IsCupDone while it does.
 */
#include <algorithm>
#include <list>
#include <map>

#include "app/Globals.h"
#include "app/SceneRecord.h"
#include "engine/base/Log.h"

namespace SceneRegistry {

// app/SceneList.cpp: the game's records, from each class's record function.
std::vector<SceneRecord> gameRecords();

namespace {

struct Store {
    std::list<SceneRecord> records;  // a list: frame rows handed out stay where they are
    std::vector<const SceneRecord*> view;

    Store() {
        for (SceneRecord& r : gameRecords()) add(std::move(r));
    }
    void add(SceneRecord r) {
        records.push_back(std::move(r));
        SceneRecord& added = records.back();
        // Set after the push, because the pointer must refer to the stored record's own name; one
        // into the parameter would dangle.
        if (added.frame) added.frame->name = added.name.c_str();
        rebuild();
    }
    void removeLast(const std::string& name) {
        // Walks from the back, so a test's record goes before a game record of the same name; an
        // unknown name removes nothing.
        for (auto it = records.end(); it != records.begin();) {
            --it;
            if (it->name == name) {
                records.erase(it);
                break;
            }
        }
        rebuild();
    }
    void rebuild() {
        view.clear();
        for (const SceneRecord& r : records) view.push_back(&r);
    }
};

Store& store() {
    static Store s;
    return s;
}

std::string describe(const SceneRecord& from, const SceneRecord::FlowRow& row, int level) {
    return from.name + " exit " + std::to_string(row.exitCode) + " (level " +
           std::to_string(level) + ")";
}

}  // namespace

// The reference stays valid, but adding or removing a record invalidates iterators into it, so do
// neither while looping over it.
const std::vector<const SceneRecord*>& all() {
    return store().view;
}

const SceneRecord* find(const std::string& className) {
    for (const SceneRecord* r : all())
        if (r->name == className) return r;
    return nullptr;
}

const SceneRecord* findRoute(RouteCode code) {
    for (const SceneRecord* r : all())
        if (r->route && *r->route == code) return r;
    return nullptr;
}

// name_ is copied here, before the body moves the record away.
Registration::Registration(SceneRecord record) : name_(record.name) {
    store().add(std::move(record));
}

Registration::~Registration() {
    store().removeLast(name_);
}

std::vector<std::string> problems() {
    std::vector<std::string> out;
    std::map<std::string, int> names;
    std::map<int, std::string> routes;
    for (const SceneRecord* r : all()) {
        // Compares with exactly 2, so three records sharing a name still give one line.
        if (++names[r->name] == 2) out.push_back("two scene records are named '" + r->name + "'");
        if (r->route) {
            // emplace keeps the first claimant, so a later one is reported against it.
            auto [it, fresh] = routes.emplace(int(*r->route), r->name);
            if (!fresh)
                out.push_back("route " + std::to_string(int(*r->route)) + " is claimed by " +
                              it->second + " and " + r->name);
        }
    }
    // The rows read the level and the done flags: try every combination, then put them back.
    const int32_t level = LEVEL;
    const bool appleDone = IsAppleDone, cupDone = IsCupDone;
    for (const SceneRecord* from : all()) {
        for (const SceneRecord::FlowRow& row : from->flow) {
            std::vector<std::string> seen;
            for (int lv = 1; lv <= 4; ++lv) {
                for (int flags = 0; flags < 4; ++flags) {
                    LEVEL = lv;
                    // flags counts from 0 to 3, bit 0 for the apple and bit 1 for the cup: 2 means
                    // only the cup is done.
                    IsAppleDone = flags & 1;
                    IsCupDone = flags & 2;
                    const SceneFlow::Exit e = row.rule();
                    std::string fault;
                    if (e.kind == SceneFlow::Exit::Kind::Direct) {
                        const SceneRecord* to = find(e.scene);
                        if (!to || !to->factory)
                            fault = describe(*from, row, lv) + " leads to '" + e.scene +
                                    "', which no scene record opens";
                    } else if (e.kind == SceneFlow::Exit::Kind::Loading) {
                        const SceneRecord* to = findRoute(e.route);
                        if (!to || !to->factory)
                            fault = describe(*from, row, lv) + " leads to route " +
                                    std::to_string(int(e.route)) + ", which no scene record claims";
                    }
                    // One line per fault, not one per level and flag it shows at.
                    if (!fault.empty() &&
                        std::find(seen.begin(), seen.end(), fault.substr(fault.find(" leads"))) ==
                            seen.end()) {
                        // Only the text from " leads" on is compared, since the part before it
                        // names the level: one bad target met at levels 1 and 2 is reported once,
                        // for level 1.
                        seen.push_back(fault.substr(fault.find(" leads")));
                        out.push_back(fault);
                    }
                }
            }
        }
    }
    LEVEL = level;
    IsAppleDone = appleDone;
    IsCupDone = cupDone;
    return out;
}

bool checkAtStart() {
    const std::vector<std::string> faults = problems();
    for (const std::string& f : faults)
        qe::logf(qe::LogLevel::Error, "scene records: %s", f.c_str());
    return faults.empty();
}

}  // namespace SceneRegistry
