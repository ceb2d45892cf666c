/*
 * Decodes PNG files into pixels ready for upload, on worker threads or on the calling one.
 * submit() puts a job in a queue, claimNext() marks it Running for whoever decodes it, and take()
 * hands over the result. The queue has its own mutex, and each job has another for its state and
 * result. Where both are needed the queue's is locked first, and decoding itself runs with neither
 * held.
 */
#include "engine/render/PictureDecoder.h"

namespace qe {

namespace {
// What decodePictureFile measures of a picture, kept with it while its pixels are kept in
// memory (keepRecentPictures): the runs that keep pictures read some of them again (the eating
// scene draws the level's backgrounds again into its photo).
struct Measured {
    std::shared_ptr<const AlphaMask> mask;
    PictureCoverage coverage;
};
}  // namespace

DecodedPicture decodePictureFile(const std::string& path) {
    DecodedPicture out;
    uint64_t kept = 0;
    std::shared_ptr<const void> attached;
    if (!loadPngFile(path, out.pixels, &out.error, &kept, &attached)) return out;
    // Only this function attaches anything to kept pictures.
    if (const auto* measured = static_cast<const Measured*>(attached.get())) {
        out.mask = measured->mask;
        premultiplyAlpha(out.pixels);
        out.coverage = measured->coverage;
    } else {
        // The mask is made from the straight pixels and the coverage from the premultiplied ones,
        // so premultiplying has to stay between the two.
        out.mask = AlphaMask::fromRgba(out.pixels.rgba.data(), out.pixels.width, out.pixels.height);
        premultiplyAlpha(out.pixels);
        out.coverage = measureCoverage(out.pixels.rgba.data(), out.pixels.width, out.pixels.height);
        // Zero means the picture was not kept in memory, so there is nothing to attach the
        // measurements to.
        if (kept)
            attachToRecentPicture(
                kept, std::make_shared<const Measured>(Measured{out.mask, out.coverage}));
    }
    out.ok = true;
    return out;
}

class PictureDecoder::Job {
  public:
    // A job goes from Queued through Running and Done to Taken, or straight from Queued to Taken
    // when take() decodes it itself.
    enum class State { Queued, Running, Done, Taken };
    explicit Job(std::string p) : path(std::move(p)) {}
    const std::string path;
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Queued;
    DecodedPicture result;
};

bool PictureDecoder::threadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

PictureDecoder::PictureDecoder(unsigned threads) {
    if (!threadsAvailable()) return;
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that a worker about to sleep cannot miss it between its check and
        // its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

PictureDecoder::JobPtr PictureDecoder::submit(const std::string& path) {
    auto job = std::make_shared<Job>(path);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue keeps only a weak pointer, so dropping the returned job before it is claimed
        // cancels it.
        queue_.push_back(job);
    }
    wake_.notify_one();
    return job;
}

// Called with `lock` holding mutex_, which is held again on return. Stopping wins over jobs still
// queued, and without `wait` an empty queue gives null at once.
PictureDecoder::JobPtr PictureDecoder::claimNext(std::unique_lock<std::mutex>& lock, bool wait) {
    for (;;) {
        if (wait) wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_ || queue_.empty()) return nullptr;
        JobPtr job = queue_.front().lock();
        queue_.pop_front();
        if (!job) continue;  // its texture has gone
        std::lock_guard<std::mutex> jobLock(job->mutex);
        if (job->state != Job::State::Queued) continue;  // taken on the GL thread already
        job->state = Job::State::Running;
        return job;
    }
}

void PictureDecoder::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (JobPtr job = claimNext(lock, true)) {
        lock.unlock();
        DecodedPicture result = decodePictureFile(job->path);
        {
            std::lock_guard<std::mutex> jobLock(job->mutex);
            job->result = std::move(result);
            job->state = Job::State::Done;
        }
        job->done.notify_all();
        job.reset();  // a texture gone meanwhile is freed here, not under the queue's lock
        lock.lock();
    }
}

// True means a job was processed, not that its picture was good; a failure is in the result's ok
// and error.
bool PictureDecoder::runOne() {
    JobPtr job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        job = claimNext(lock, false);
    }
    if (!job) return false;
    DecodedPicture result = decodePictureFile(job->path);
    std::lock_guard<std::mutex> jobLock(job->mutex);
    job->result = std::move(result);
    job->state = Job::State::Done;
    return true;
}

bool PictureDecoder::ready(const JobPtr& job) {
    if (!job) return false;
    std::lock_guard<std::mutex> lock(job->mutex);
    // Also false after the result has been taken.
    return job->state == Job::State::Done;
}

// The job must not be null, unlike in ready().
DecodedPicture PictureDecoder::take(const JobPtr& job) {
    std::unique_lock<std::mutex> lock(job->mutex);
    if (job->state == Job::State::Queued) {
        // Marking it before unlocking makes a worker that reaches the queue entry later skip it,
        // so the file is not decoded twice.
        job->state = Job::State::Taken;
        lock.unlock();
        return decodePictureFile(job->path);
    }
    // Waiting releases the job's mutex, which the worker needs to store its result.
    job->done.wait(lock, [&] { return job->state != Job::State::Running; });
    if (job->state == Job::State::Taken) {
        DecodedPicture taken;
        taken.error = "taken twice";
        return taken;
    }
    job->state = Job::State::Taken;
    return std::move(job->result);
}

}  // namespace qe
