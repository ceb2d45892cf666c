/*
 * Turns the JSON text of a skeleton into bones, slots with their attachments, and animations, and
 * evaluates the curves between keys. SkeletonData::parse checks the scale, parses the text and
 * hands the tree to SkeletonJsonReader, which fills the private vectors of a new SkeletonData.
 * Names are resolved to vector indices on the way, so bones have to be read before slots, and both
 * before skins and animations. The helpers at the top check single JSON fields and throw BadFile
 * on a bad one; parse catches it, drops the half-filled object and returns null with the message.
 */
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>

namespace qe {

using nlohmann::json;

namespace {

// A file problem: stops the parse and becomes the error message.
struct BadFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws instead of returning a status, so the readers need no test after each field and can go on
// as if the checked condition held.
[[noreturn]] void bad(const std::string& what) {
    throw BadFile(what);
}

// Absurd values would only come from a broken or hostile file; keeping them bounded keeps every
// later product finite.
constexpr double kMaxMagnitude = 1e7;

// A missing key and an explicit null both give `fallback`. The range check is made on the double,
// before narrowing, so a huge number is refused instead of overflowing the float.
float number(const json& obj, const char* key, float fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_number()) bad(where + ": '" + key + "' is not a number");
    double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > kMaxMagnitude)
        bad(where + ": '" + key + "' is out of range");
    return float(v);
}

// With `required`, a missing key or null is an error, but an empty string still passes. Without
// it, absent and "" look the same to the caller.
std::string text(const json& obj, const char* key, const std::string& where, bool required) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        if (required) bad(where + ": '" + key + "' is missing");
        return {};
    }
    if (!it->is_string()) bad(where + ": '" + key + "' is not a string");
    return it->get<std::string>();
}

// Null means absent, which the caller may accept; a present value of another type is an error. The
// pointer looks into the parsed tree and is valid only as long as that tree.
const json* member(const json& obj, const char* key, json::value_t type, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (it->type() != type) bad(where + ": '" + key + "' has the wrong type");
    return &*it;
}

// An absent or empty colour leaves the default-constructed Color4F; other text has to pass
// parseHexColor, so five digits fail the whole file.
Color4F color(const json& obj, const char* key, const std::string& where) {
    std::string hex = text(obj, key, where, false);
    Color4F c;
    if (!hex.empty() && !parseHexColor(hex, c)) bad(where + ": bad colour '" + hex + "'");
    return c;
}

// Reduces the accepted spellings to one Curve. The string branch returns early, so only the array
// and number forms, which fill `p`, reach the Bezier code at the end.
Curve curve(const json& key, const std::string& where) {
    Curve c;
    auto it = key.find("curve");
    if (it == key.end() || it->is_null()) return c;
    float p[4];
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        if (s == "stepped")
            c.kind = Curve::Kind::Stepped;
        else if (s != "linear")
            bad(where + ": unknown curve '" + s + "'");
        return c;
    }
    if (it->is_array()) {
        if (it->size() != 4) bad(where + ": a Bezier curve needs four numbers");
        for (size_t i = 0; i < 4; ++i) {
            const json& v = (*it)[i];
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                bad(where + ": bad Bezier control value");
            p[i] = float(v.get<double>());
        }
    } else if (it->is_number()) {
        // Here the control points are spread over four fields, the last three with defaults:
        // "curve": 0.25 with "c3": 0.75 gives the points (0.25, 0) and (0.75, 1).
        p[0] = number(key, "curve", 0.f, where);
        p[1] = number(key, "c2", 0.f, where);
        p[2] = number(key, "c3", 1.f, where);
        p[3] = number(key, "c4", 1.f, where);
    } else {
        bad(where + ": bad curve");
    }
    c.kind = Curve::Kind::Bezier;
    // Times outside 0..1 would make the curve run backwards in time.
    c.cx1 = std::clamp(p[0], 0.f, 1.f);
    // The y controls may leave 0..1, which lets a value overshoot its key and come back. They are
    // only bounded, so that Curve::apply stays finite.
    c.cy1 = std::max(-kMaxMagnitude, std::min(double(p[1]), kMaxMagnitude));
    c.cx2 = std::clamp(p[2], 0.f, 1.f);
    c.cy2 = std::max(-kMaxMagnitude, std::min(double(p[3]), kMaxMagnitude));
    return c;
}

// Keys of a timeline in time order (a stable sort keeps equal times as written).
std::vector<const json*> sortedKeys(const json& keys, const std::string& where,
                                    std::vector<float>& times, float& duration) {
    // `times` is replaced and runs parallel to the returned pointers, which look into `keys`.
    // `duration` is raised but never lowered, so the timelines of an animation can share one
    // variable and leave the latest key time in it.
    if (!keys.is_array()) bad(where + ": keys are not a list");
    std::vector<const json*> list;
    std::vector<float> t;
    for (const json& k : keys) {
        if (!k.is_object()) bad(where + ": a key is not an object");
        float time = number(k, "time", 0.f, where);
        if (time < 0.f) bad(where + ": negative key time");
        list.push_back(&k);
        t.push_back(time);
    }
    // Sorting indices keeps each key beside its time: times 0.5, 0, 0.5 give the order 1, 0, 2.
    // number() has already refused non-finite times, which would break the comparison.
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t[a] < t[b]; });
    std::vector<const json*> sorted;
    times.clear();
    for (size_t i : order) {
        sorted.push_back(list[i]);
        times.push_back(t[i]);
        duration = std::max(duration, t[i]);
    }
    return sorted;
}

}  // namespace

// Walks the tree once and appends to the SkeletonData it was given. It holds only a reference, so
// the data has to outlive it, and after a throw that data is partly filled and must be discarded.
class SkeletonJsonReader {
  public:
    SkeletonJsonReader(SkeletonData& data, float scale) : data_(data), scale_(scale) {}

    // The order matters: slots look up bones, skin entries look up slots, and animations look up
    // both. Setup attachments are checked after the skins, because until then the attachment lists
    // are empty.
    void read(const json& root) {
        if (!root.is_object()) bad("the file is not a JSON object");
        const json* bones = member(root, "bones", json::value_t::array, "skeleton");
        if (!bones || bones->empty()) bad("skeleton: no bones");
        for (const json& b : *bones) readBone(b);
        if (const json* slots = member(root, "slots", json::value_t::array, "skeleton"))
            for (const json& s : *slots) readSlot(s);
        readSkins(root);
        for (SlotData& slot : data_.slots_) {
            // A setup attachment the skin lacks shows nothing; that is how the file is meant.
            if (!slot.attachment.empty() && slot.findAttachment(slot.attachment) < 0)
                slot.attachment.clear();
        }
        // The default object type of nlohmann::json is a sorted map, so animations_ ends up in
        // name order, not in file order.
        if (const json* anims = member(root, "animations", json::value_t::object, "skeleton"))
            for (auto it = anims->begin(); it != anims->end(); ++it)
                readAnimation(it.key(), it.value());
    }

  private:
    // The parent is searched among the bones already read, and the new bone is added last, so a
    // parent index is smaller than the bone's own. That rules out cycles. An absent or empty
    // parent makes a root, and there may be several.
    void readBone(const json& b) {
        std::string where = "bone " + std::to_string(data_.bones_.size());
        if (!b.is_object()) bad(where + " is not an object");
        BoneData bone;
        bone.name = text(b, "name", where, true);
        where = "bone '" + bone.name + "'";
        if (data_.findBone(bone.name) >= 0) bad(where + " is listed twice");
        std::string parent = text(b, "parent", where, false);
        if (!parent.empty()) {
            bone.parent = data_.findBone(parent);
            if (bone.parent < 0) bad(where + ": parent '" + parent + "' is not listed before it");
        }
        // Only lengths take scale_: with scale 0.5 a bone at x 100 lands at 50, while its rotation
        // and scale factors stay as written.
        bone.x = number(b, "x", 0.f, where) * scale_;
        bone.y = number(b, "y", 0.f, where) * scale_;
        bone.rotation = number(b, "rotation", 0.f, where);
        bone.scaleX = number(b, "scaleX", 1.f, where);
        bone.scaleY = number(b, "scaleY", 1.f, where);
        bone.length = number(b, "length", 0.f, where) * scale_;
        data_.bones_.push_back(std::move(bone));
    }

    // The bone must exist already. The attachment name is stored unchecked, because the skins are
    // read later; read() clears it if the slot turns out not to have it.
    void readSlot(const json& s) {
        std::string where = "slot " + std::to_string(data_.slots_.size());
        if (!s.is_object()) bad(where + " is not an object");
        SlotData slot;
        slot.name = text(s, "name", where, true);
        where = "slot '" + slot.name + "'";
        if (data_.findSlot(slot.name) >= 0) bad(where + " is listed twice");
        std::string bone = text(s, "bone", where, true);
        slot.bone = data_.findBone(bone);
        if (slot.bone < 0) bad(where + ": unknown bone '" + bone + "'");
        slot.attachment = text(s, "attachment", where, false);
        slot.color = color(s, "color", where);
        data_.slots_.push_back(std::move(slot));
    }

    // Skins come as {"default": {...}} or as [{"name": "default", "attachments": {...}}].
    void readSkins(const json& root) {
        auto it = root.find("skins");
        if (it == root.end() || it->is_null()) return;
        const json* attachments = nullptr;
        if (it->is_object()) {
            auto d = it->find("default");
            if (d != it->end()) attachments = &*d;
        } else if (it->is_array()) {
            // The search runs to the end, so with several skins named "default" the last one
            // counts, even if it has no attachments.
            for (const json& skin : *it) {
                if (!skin.is_object()) bad("skins: a skin is not an object");
                if (text(skin, "name", "skin", false) == "default")
                    attachments = member(skin, "attachments", json::value_t::object, "skin");
            }
        } else {
            bad("skins: wrong type");
        }
        if (!attachments) return;
        if (!attachments->is_object()) bad("skin 'default' is not an object");
        // An unknown slot name fails the file, whereas an attachment of a type that is not drawn
        // is merely skipped in readAttachment.
        for (auto s = attachments->begin(); s != attachments->end(); ++s) {
            int slot = data_.findSlot(s.key());
            std::string where = "skin slot '" + s.key() + "'";
            if (slot < 0) bad(where + " is not a slot");
            if (!s->is_object()) bad(where + " is not an object");
            for (auto a = s->begin(); a != s->end(); ++a) readAttachment(slot, a.key(), a.value());
        }
    }

    void readAttachment(int slot, const std::string& name, const json& a) {
        std::string where = "attachment '" + name + "'";
        if (!a.is_object()) bad(where + " is not an object");
        std::string type = text(a, "type", where, false);
        // Only region attachments are drawn; meshes, boxes and the like are left out.
        if (!type.empty() && type != "region") return;
        RegionAttachmentData att;
        att.name = name;
        // The atlas region comes from "name", then "path", then the skin key. `att.name` stays the
        // key, because setup attachments are looked up by it.
        att.region = text(a, "name", where, false);
        if (att.region.empty()) att.region = text(a, "path", where, false);
        if (att.region.empty()) att.region = name;
        att.x = number(a, "x", 0.f, where) * scale_;
        att.y = number(a, "y", 0.f, where) * scale_;
        att.rotation = number(a, "rotation", 0.f, where);
        att.scaleX = number(a, "scaleX", 1.f, where);
        att.scaleY = number(a, "scaleY", 1.f, where);
        // A missing size is read as 0, not refused, and gives a rectangle without area.
        att.width = number(a, "width", 0.f, where) * scale_;
        att.height = number(a, "height", 0.f, where) * scale_;
        SlotData& s = data_.slots_[size_t(slot)];
        if (s.findAttachment(name) >= 0) bad(where + " is listed twice");
        s.attachments.push_back(std::move(att));
    }

    // Gathers the timelines in a local object and adds it at the end. Timeline kinds that are not
    // played are passed over without looking at their keys, so they neither fail the file nor
    // lengthen the animation.
    void readAnimation(const std::string& name, const json& a) {
        std::string where = "animation '" + name + "'";
        if (!a.is_object()) bad(where + " is not an object");
        AnimationData anim;
        anim.name = name;
        if (const json* bones = member(a, "bones", json::value_t::object, where)) {
            for (auto b = bones->begin(); b != bones->end(); ++b) {
                int bone = data_.findBone(b.key());
                std::string bw = where + " bone '" + b.key() + "'";
                if (bone < 0) bad(bw + " is not a bone");
                if (!b->is_object()) bad(bw + " is not an object");
                for (auto t = b->begin(); t != b->end(); ++t) {
                    BoneTimeline tl;
                    tl.bone = bone;
                    const std::string& kind = t.key();
                    if (kind == "rotate")
                        tl.kind = BoneTimeline::Kind::Rotate;
                    else if (kind == "translate")
                        tl.kind = BoneTimeline::Kind::Translate;
                    else if (kind == "scale")
                        tl.kind = BoneTimeline::Kind::Scale;
                    else
                        continue;  // shear and newer split timelines are not played
                    readBoneKeys(tl, t.value(), bw + " " + kind, anim.duration);
                    // Timelines without keys are dropped, so a stored one has at least one time.
                    if (!tl.times.empty()) anim.bones.push_back(std::move(tl));
                }
            }
        }
        if (const json* slots = member(a, "slots", json::value_t::object, where)) {
            for (auto s = slots->begin(); s != slots->end(); ++s) {
                int slot = data_.findSlot(s.key());
                std::string sw = where + " slot '" + s.key() + "'";
                if (slot < 0) bad(sw + " is not a slot");
                if (!s->is_object()) bad(sw + " is not an object");
                for (auto t = s->begin(); t != s->end(); ++t) {
                    if (t.key() == "color") {
                        readColorKeys(slot, t.value(), sw + " color", anim);
                    } else if (t.key() == "attachment") {
                        readAttachmentKeys(slot, t.value(), sw + " attachment", anim);
                    }
                }
            }
        }
        data_.animations_.push_back(std::move(anim));
    }

    // Fills times, values and curves in step: entry i of each belongs to the same key. `tl.kind`
    // must be set before the call, since it decides which fields are read.
    void readBoneKeys(BoneTimeline& tl, const json& keys, const std::string& where,
                      float& duration) {
        std::vector<const json*> sorted = sortedKeys(keys, where, tl.times, duration);
        for (const json* k : sorted) {
            std::array<float, 2> v{};
            // For Rotate the fallback is evaluated first, so a malformed "value" fails the file
            // even beside a good "angle".
            switch (tl.kind) {
                case BoneTimeline::Kind::Rotate:
                    // "angle" in older files, "value" in newer ones.
                    v[0] = number(*k, "angle", number(*k, "value", 0.f, where), where);
                    break;
                case BoneTimeline::Kind::Translate:
                    v[0] = number(*k, "x", 0.f, where) * scale_;
                    v[1] = number(*k, "y", 0.f, where) * scale_;
                    break;
                // A missing axis means no change, which is 1 for a scale and 0 for a translation.
                // Factors are ratios and do not take scale_.
                case BoneTimeline::Kind::Scale:
                    v[0] = number(*k, "x", 1.f, where);
                    v[1] = number(*k, "y", 1.f, where);
                    break;
            }
            tl.values.push_back(v);
            tl.curves.push_back(curve(*k, where));
        }
    }

    // A key without a colour gets the default Color4F, not the colour of the key before it.
    void readColorKeys(int slot, const json& keys, const std::string& where, AnimationData& anim) {
        ColorTimeline tl;
        tl.slot = slot;
        std::vector<const json*> sorted = sortedKeys(keys, where, tl.times, anim.duration);
        for (const json* k : sorted) {
            tl.values.push_back(color(*k, "color", where));
            tl.curves.push_back(curve(*k, where));
        }
        if (!tl.times.empty()) anim.colors.push_back(std::move(tl));
    }

    // Names switch at their key, so no curves are read. They are not checked against the slot's
    // attachments here; a missing or null name becomes "".
    void readAttachmentKeys(int slot, const json& keys, const std::string& where,
                            AnimationData& anim) {
        AttachmentTimeline tl;
        tl.slot = slot;
        std::vector<const json*> sorted = sortedKeys(keys, where, tl.times, anim.duration);
        for (const json* k : sorted) tl.names.push_back(text(*k, "name", where, false));
        if (!tl.times.empty()) anim.attachments.push_back(std::move(tl));
    }

    SkeletonData& data_;
    float scale_;
};

std::shared_ptr<SkeletonData> SkeletonData::parse(std::string_view jsonText, float scale,
                                                  std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<SkeletonData> {
        if (error) *error = why;
        return nullptr;
    };
    // With numbers held to 1e7, a limit of 1000 keeps scaled lengths within 1e10. The isfinite
    // test is needed for NaN, which would slip through both comparisons.
    if (!std::isfinite(scale) || scale <= 0.f || scale > 1e3f) return fail("bad skeleton scale");
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (root.is_discarded()) return fail("not valid JSON");
    auto data = std::make_shared<SkeletonData>();
    // BadFile carries a finished message and has to be caught before its base class. Others, such
    // as type errors from the JSON library, get a prefix.
    try {
        SkeletonJsonReader(*data, scale).read(root);
    } catch (const BadFile& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(std::string("unreadable: ") + e.what());
    }
    return data;
}

// Linear search. The index is the position in the file's bone list, and it is what parents, slots
// and bone timelines store.
int SkeletonData::findBone(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return int(i);
    return -1;
}

// The reader uses the -1 result both ways: it must be -1 for a new slot and must not be for a
// reference.
int SkeletonData::findSlot(std::string_view name) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return int(i);
    return -1;
}

// The pointer looks into animations_, so it does not outlive this object.
const AnimationData* SkeletonData::findAnimation(std::string_view name) const {
    for (const AnimationData& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

// SkeletonNode keeps its bound corners under the same index, so `attachments` must not be
// reordered once bound.
int SlotData::findAttachment(std::string_view name) const {
    for (size_t i = 0; i < attachments.size(); ++i)
        if (attachments[i].name == name) return int(i);
    return -1;
}

// The ends are settled first: u at or below 0, or NaN, gives 0, and u from 1 up gives 1. A stepped
// curve gives 0 even there, leaving the jump to the next key.
float Curve::apply(float u) const {
    if (!(u > 0.f)) return 0.f;
    if (u >= 1.f) return kind == Kind::Stepped ? 0.f : 1.f;
    switch (kind) {
        case Kind::Linear:
            return u;
        case Kind::Stepped:
            return 0.f;
        case Kind::Bezier:
            break;
    }
    // x(s) is monotonic for control x in 0..1: find s with x(s) = u by bisection, then y(s).
    auto bez = [](float p1, float p2, float s) {
        // A cubic Bezier from 0 to 1; the term of the start point is zero and drops out.
        float r = 1.f - s;
        return 3.f * r * r * s * p1 + 3.f * r * s * s * p2 + s * s * s;
    };
    // 24 halvings narrow s to about 6e-8. With controls 0, 0, 0, 1 and u = 0.125, x(s) is s cubed,
    // so s settles at 0.5 and the result is 3 * 0.5 * 0.25 + 0.125 = 0.5.
    float lo = 0.f, hi = 1.f;
    for (int i = 0; i < 24; ++i) {
        float mid = 0.5f * (lo + hi);
        if (bez(cx1, cx2, mid) < u)
            lo = mid;
        else
            hi = mid;
    }
    return bez(cy1, cy2, 0.5f * (lo + hi));
}

// `out` is written only once all digits are accepted, so a failure leaves it alone. "ff8000" gives
// 1, 128 / 255 = 0.502 and 0, with alpha left at 1.
bool parseHexColor(std::string_view hex, Color4F& out) {
    if (hex.size() != 8 && hex.size() != 6) return false;
    float ch[4] = {1.f, 1.f, 1.f, 1.f};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int v = 0;
        for (size_t j = 0; j < 2; ++j) {
            char c = hex[i * 2 + j];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        ch[i] = float(v) / 255.f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

}  // namespace qe
