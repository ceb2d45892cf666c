/*
 * Turns animation tracks into bone matrices and slot looks. setAnimation, clearTrack and update
 * change only the tracks, so bones and slots keep showing the earlier result until apply() runs.
 * apply() rebuilds the whole pose from the setup data, lets each running track write over it in
 * index order, then multiplies the bone matrices down the hierarchy. The helpers at the top find
 * the key at or before a time and blend towards the next one.
 */
#include "engine/skeleton/SkeletonPose.h"

#include <algorithm>
#include <cmath>

namespace qe {

namespace {

// Index of the last key at or before `t`, or -1 when `t` is before the first key.
long keyBefore(const std::vector<float>& times, float t) {
    // upper_bound finds the first key later than `t`, so a time exactly on a key picks that key.
    // With keys at 0, 0.5 and 1, t = 0.5 gives 1, t = -0.1 gives -1 and t = 2 gives 2.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return long(it - times.begin()) - 1;
}

// Interpolation fraction between key i and i + 1 at time t (the caller checks i + 1 exists).
float fraction(const std::vector<float>& times, const std::vector<Curve>& curves, long i, float t) {
    float t0 = times[size_t(i)], t1 = times[size_t(i) + 1];
    // Keys at 1 and 3 with t = 1.5 give u = 0.25, which the curve of key i then reshapes. A span
    // of no length takes 1 instead of dividing by zero.
    float u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.f;
    return curves[size_t(i)].apply(std::clamp(u, 0.f, 1.f));
}

// Value of a two-channel timeline at t: held before the first and after the last key.
std::array<float, 2> sample(const BoneTimeline& tl, float t) {
    long i = keyBefore(tl.times, t);
    // front() needs at least one key, so a timeline must not be empty.
    if (i < 0) return tl.values.front();
    if (size_t(i) + 1 >= tl.times.size()) return tl.values.back();
    const auto& a = tl.values[size_t(i)];
    const auto& b = tl.values[size_t(i) + 1];
    float f = fraction(tl.times, tl.curves, i, t);
    return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
}

Color4F sample(const ColorTimeline& tl, float t) {
    long i = keyBefore(tl.times, t);
    if (i < 0) return tl.values.front();
    if (size_t(i) + 1 >= tl.times.size()) return tl.values.back();
    const Color4F& a = tl.values[size_t(i)];
    const Color4F& b = tl.values[size_t(i) + 1];
    float f = fraction(tl.times, tl.curves, i, t);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
            a.a + (b.a - a.a) * f};
}

}  // namespace

SkeletonPose::SkeletonPose(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    // Null data becomes an empty skeleton, so the other methods can use data_ without a check.
    if (!data_) data_ = std::make_shared<SkeletonData>();
    // The sizes are fixed here; the later steps index these vectors by the data's bone and slot
    // numbers and never resize them.
    bones_.resize(data_->bones().size());
    slots_.resize(data_->slots().size());
    apply();
}

bool SkeletonPose::setAnimation(int track, std::string_view name, bool loop) {
    if (track < 0 || track >= kMaxTracks) return false;
    const AnimationData* anim = data_->findAnimation(name);
    if (!anim) return false;
    // Starting track 3 first makes four entries; 0 to 2 have no animation and are passed over by
    // update and apply.
    if (tracks_.size() <= size_t(track)) tracks_.resize(size_t(track) + 1);
    tracks_[size_t(track)] = {anim, 0.0, loop};
    return true;
}

void SkeletonPose::clearTrack(int track) {
    // The entry is reset rather than erased, so the tracks above it keep their numbers.
    if (track >= 0 && size_t(track) < tracks_.size()) tracks_[size_t(track)] = {};
}

void SkeletonPose::clearTracks() {
    tracks_.clear();
}

const AnimationData* SkeletonPose::animation(int track) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
    return tracks_[size_t(track)].animation;
}

float SkeletonPose::trackTime(int track) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return 0.f;
    return float(tracks_[size_t(track)].time);
}

void SkeletonPose::update(float dt) {
    // Written as a negated test so that a NaN step is dropped along with zero and negative ones.
    if (!(dt > 0.f)) return;
    for (Track& t : tracks_) {
        if (!t.animation) continue;
        t.time += dt;
        // A looping track only needs its phase; keeping it small keeps float steps exact enough
        // for a screen that loops for hours.
        double d = t.animation->duration;
        // fmod keeps the overshoot: with a duration of 2, a time of 2.5 becomes 0.5. The test on d
        // avoids a remainder by zero.
        if (t.loop && d > 0.0 && t.time >= d) t.time = std::fmod(t.time, d);
        if (!t.loop && t.time > d) t.time = d;
    }
}

float SkeletonPose::wrapTime(float time, float duration, bool loop) {
    // A zero, negative or NaN duration has only time 0. At time == duration a looping track shows
    // 0, while one that does not loop shows the end.
    if (!(duration > 0.f)) return 0.f;
    if (!loop) return std::clamp(time, 0.f, duration);
    float t = std::fmod(time, duration);
    // fmod keeps the sign of the time: -0.5 in a duration of 2 stays -0.5 and is moved to 1.5.
    return t < 0.f ? t + duration : t;
}

void SkeletonPose::apply() {
    setupPose();
    for (const Track& t : tracks_)
        if (t.animation)
            applyAnimation(*t.animation, wrapTime(float(t.time), t.animation->duration, t.loop));
    // Must come last: tracks write only local values, and a parent's change has to reach its
    // children.
    computeWorld();
}

void SkeletonPose::setupPose() {
    const auto& bones = data_->bones();
    for (size_t i = 0; i < bones.size(); ++i) {
        const BoneData& b = bones[i];
        bones_[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY, Affine::identity()};
    }
    const auto& slots = data_->slots();
    for (size_t i = 0; i < slots.size(); ++i)
        slots_[i] = {slots[i].color, slots[i].findAttachment(slots[i].attachment)};
}

void SkeletonPose::applyAnimation(const AnimationData& anim, float time) {
    const auto& setup = data_->bones();
    for (const BoneTimeline& tl : anim.bones) {
        std::array<float, 2> v = sample(tl, time);
        BonePose& pose = bones_[size_t(tl.bone)];
        const BoneData& b = setup[size_t(tl.bone)];
        switch (tl.kind) {
            case BoneTimeline::Kind::Rotate:
                // Keys are offsets from the setup pose, not from what a lower track left. A setup
                // rotation of 30 with a key of 10 gives 40 whatever ran before.
                pose.rotation = b.rotation + v[0];
                break;
            case BoneTimeline::Kind::Translate:
                pose.x = b.x + v[0];
                pose.y = b.y + v[1];
                break;
            case BoneTimeline::Kind::Scale:
                // Scale keys are factors: a setup scale of 2 with a key of 0.5 gives 1.
                pose.scaleX = b.scaleX * v[0];
                pose.scaleY = b.scaleY * v[1];
                break;
        }
    }
    // Colours replace the slot's colour outright, and before the first key they already take that
    // key's value, unlike the attachments below.
    for (const ColorTimeline& tl : anim.colors) slots_[size_t(tl.slot)].color = sample(tl, time);
    const auto& slots = data_->slots();
    for (const AttachmentTimeline& tl : anim.attachments) {
        long i = keyBefore(tl.times, time);
        // Before its first key the timeline leaves the slot as it is.
        if (i < 0) continue;
        slots_[size_t(tl.slot)].attachment =
            slots[size_t(tl.slot)].findAttachment(tl.names[size_t(i)]);
    }
}

void SkeletonPose::computeWorld() {
    const auto& setup = data_->bones();
    for (size_t i = 0; i < bones_.size(); ++i) {
        BonePose& p = bones_[i];
        float rad = p.rotation * float(M_PI) / 180.f;
        float cs = std::cos(rad), sn = std::sin(rad);
        Affine local{cs * p.scaleX, sn * p.scaleX, -sn * p.scaleY, cs * p.scaleY, p.x, p.y};
        int parent = setup[i].parent;
        // One pass is enough only if each parent stands before its children in the bone list; a
        // parent placed later would still hold the identity from setupPose.
        p.world = parent >= 0 ? bones_[size_t(parent)].world * local : local;
    }
}

const BonePose* SkeletonPose::findBone(std::string_view name) const {
    int i = data_->findBone(name);
    // The pointer goes into this pose's own vector, so it must not outlive the pose, and the next
    // apply() changes what it shows.
    return i < 0 ? nullptr : &bones_[size_t(i)];
}

const SlotPose* SkeletonPose::findSlot(std::string_view name) const {
    int i = data_->findSlot(name);
    return i < 0 ? nullptr : &slots_[size_t(i)];
}

std::string SkeletonPose::attachmentName(std::string_view slot) const {
    int i = data_->findSlot(slot);
    // An unknown slot and a slot that shows nothing both give "".
    if (i < 0) return {};
    int a = slots_[size_t(i)].attachment;
    return a < 0 ? std::string() : data_->slots()[size_t(i)].attachments[size_t(a)].name;
}

}  // namespace qe
