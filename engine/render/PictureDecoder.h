// Decodes pictures off the main thread: a few worker threads read, decode and premultiply PNG
// files and take their alpha masks; the GL thread takes the results and uploads them. Where
// there are no threads (the browser build) no worker starts: a job is decoded when it is taken,
// or one at a time by runOne().
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AlphaMask.h"
#include "engine/core/PictureCoverage.h"
#include "engine/render/Image.h"

namespace qe {

// A picture ready for the GPU: premultiplied pixels, the mask of the straight ones and what
// they cover.
struct DecodedPicture {
    bool ok = false;
    std::string error;  // why not, when !ok
    Image pixels;       // premultiplied
    std::shared_ptr<const AlphaMask> mask;
    // Measured with the decode, so that a worker does it and not the GL thread; unknown when
    // the pixels came from elsewhere.
    PictureCoverage coverage;
};

// Reads, decodes and premultiplies one PNG file, takes its mask and measures its coverage (any
// thread).
DecodedPicture decodePictureFile(const std::string& path);

class PictureDecoder {
  public:
    class Job;
    using JobPtr = std::shared_ptr<Job>;

    // Whether this build can run workers at all.
    static bool threadsAvailable();
    // `threads` workers (none where threads are not available).
    explicit PictureDecoder(unsigned threads = 2);
    // Stops the workers after the jobs they have started; a job still queued is decoded by
    // whoever takes it.
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Queues the decoding of `path`. A job nobody holds any more is skipped.
    JobPtr submit(const std::string& path);
    // True once a worker has finished the job.
    static bool ready(const JobPtr& job);
    // The job's result, once: decoded on the calling thread when no worker has started it yet,
    // waited for when one has.
    static DecodedPicture take(const JobPtr& job);
    // Decodes one queued job on the calling thread; false when none is left. For builds with
    // no workers.
    bool runOne();
    unsigned threads() const { return unsigned(workers_.size()); }

  private:
    void work();
    // The next job still waiting, claimed for the caller; null when there is none.
    JobPtr claimNext(std::unique_lock<std::mutex>& lock, bool wait);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qe
