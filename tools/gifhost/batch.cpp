// The worker threads of a batch and the in-order printing of its reports.
#include "tools/gifhost/batch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Shared by the workers and the printing thread. The first four fields are set before a worker
// starts and only read afterwards; while workers run, reports and finished are touched only under
// lock, and changed signals a new entry in finished.
struct Batch {
    const FilterModule* module;
    const ToolOptions* options;
    const std::vector<std::string>* files;
    FileTask task;
    std::vector<FileReport> reports;
    std::vector<char> finished;
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
};

void Work(Batch* batch) {
    for (;;) {
        // The atomic increment gives each index to one worker. With 3 files and 2 workers next
        // ends at 5, as each worker draws one index past the end before it returns.
        const size_t i = batch->next++;
        if (i >= batch->files->size())
            return;
        FileReport report = {};
        report.path = (*batch->files)[i];
        // Run outside the lock, or the files would be handled one at a time.
        batch->task(batch->module, *batch->options, &report);
        std::lock_guard<std::mutex> guard(batch->lock);
        batch->reports[i] = report;
        batch->finished[i] = 1;
        batch->changed.notify_all();
    }
}

// True when two files would write outputs of the same name (in one output folder, or
// beside inputs of the same name).
bool OutputsCollide(const ToolOptions& options, const std::vector<std::string>& files) {
    std::set<std::string> names;
    for (const std::string& file : files)
        if (!names.insert(OutputPath(options, file, "")).second)
            return true;
    return false;
}

} // namespace

size_t RunBatch(const FilterModule* module, const ToolOptions& options,
                const std::vector<std::string>& files, FileTask task) {
    Batch batch;
    batch.module = module;
    batch.options = &options;
    batch.files = &files;
    batch.task = task;
    batch.reports.resize(files.size());
    batch.finished.assign(files.size(), 0);
    unsigned jobs = options.jobs ? options.jobs : 1;
    // 8 jobs for 3 files become 3; an empty list gives 0, which takes the sequential path and
    // returns 0.
    if (jobs > files.size())
        jobs = unsigned(files.size());
    if (jobs > 1 && OutputsCollide(options, files))
        jobs = 1;
    size_t failed = 0;
    if (jobs <= 1) {
        for (size_t i = 0; i < files.size(); i++) {
            FileReport report = {};
            report.path = files[i];
            task(module, options, &report);
            failed += size_t(!ReportSucceeded(report));
            PrintReport(options, report, i, files.size());
        }
        return failed;
    }
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; j++)
        workers.emplace_back(Work, &batch);
    for (size_t i = 0; i < files.size(); i++) {
        std::unique_lock<std::mutex> guard(batch.lock);
        // Files may finish in any order. Testing finished[i] catches a report stored before this
        // wait began, and sleeps on when the wake-up was for another file.
        batch.changed.wait(guard, [&] { return batch.finished[i] != 0; });
        FileReport report = batch.reports[i];
        batch.reports[i] = FileReport{}; // printed: its memory is not kept to the end
        // Printing without the lock lets workers store their reports meanwhile.
        guard.unlock();
        failed += size_t(!ReportSucceeded(report));
        PrintReport(options, report, i, files.size());
    }
    for (std::thread& worker : workers)
        worker.join();
    return failed;
}
