// The runs of a job (see jobrun.h).
#include "control/jobrun.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "control/plan.h"
#include "study/csv.h"
#include "reports/rules.h"
#include "control/runout.h"
#include "units/memory_sink.h"
#include "units/stop.h"

namespace {

// Runs handed to a worker at a time: enough to make the hand-over cheap
// against short runs, few enough that the workers finish together.
constexpr int kChunkRuns = 8;
// Chunks under way or waiting to be written, per worker: bounds the memory
// that finished but unwritten runs hold.
constexpr int kChunksPerWorker = 4;

bool banners(const ProgramBlock& pb) { return pb.nruns > 1 || pb.first_given; }

// An interrupt after run `run`: true when the job is to end here.
bool interrupted(Io& io, Study& study, int run) {
  const int sig = io.plat.interrupted();
  if (sig == 0) return false;
  interrupt_record(io, run);
  study.signal = sig;
  study.interrupted_after = run;
  return true;
}

// One run of a chunk: its settings, then what it wrote.
struct Slot {
  int run = 0;
  int condition = 0;
  std::shared_ptr<const std::string> text;  // the condition's parameter text
  std::string report, log, console;
  RunRecord rec;
  enum class End { kDone, kStop, kNoMemory, kFailed } end = End::kDone;
  bool on_console = false;
  std::string what;          // an unexpected failure's text
};

struct Chunk {
  std::vector<Slot> slots;
  bool done = false;
};

struct Shared {
  std::mutex m;
  std::condition_variable work, finished;
  std::deque<Chunk*> queue;   // chunks waiting for a worker
  bool closing = false;       // no more chunks: workers leave when the queue is empty
};

// A worker's own units: everything a run writes is kept in memory until
// the driver writes it out in run order.
struct WorkerIo {
  explicit WorkerIo(Io& job) : io(job.plat) {
    io.seed = job.seed;
    io.u3.attach(report, "ARfit.out", false);
    io.u7.attach(log, "Sim.log", false);
    io.u6.attach(console, "standard output", true);
    if (!job.u7.is_open()) io.u7.close();
  }
  Io io;
  MemorySink report, log, console;
};

void make_run(WorkerIo& w, bool brief, const JobSettings& job, Work& work, Slot& s) {
  Io& io = w.io;
  io.u3.mute(brief);
  try {
    loop(io, job, s.run, s.condition, *s.text, work, s.rec);
  } catch (const Stop& st) {
    s.end = Slot::End::kStop;
    s.on_console = st.on_console;
  } catch (const std::bad_alloc&) {
    s.end = Slot::End::kNoMemory;
  } catch (const std::exception& e) {
    s.end = Slot::End::kFailed;
    s.what = e.what();
  }
  for (Unit* u : {&io.u3, &io.u7, &io.u6}) u->flush();
  s.report = w.report.take();
  s.log = w.log.take();
  s.console = w.console.take();
}

void worker(Shared& sh, Io& job_io, const ProgramBlock& pb, const JobSettings& job) {
  WorkerIo w(job_io);
  Work work;
  for (;;) {
    Chunk* c = nullptr;
    {
      std::unique_lock<std::mutex> lock(sh.m);
      sh.work.wait(lock, [&] { return !sh.queue.empty() || sh.closing; });
      if (sh.queue.empty()) return;
      c = sh.queue.front();
      sh.queue.pop_front();
    }
    bool stopped = false;
    for (Slot& s : c->slots) {
      // After a run that stops the job the chunk's later runs are not made,
      // nor any once the driver closes (an interrupt, a stop).
      {
        std::lock_guard<std::mutex> lock(sh.m);
        stopped = stopped || sh.closing;
      }
      if (stopped) {
        s.end = Slot::End::kFailed;
        continue;
      }
      make_run(w, pb.brief, job, work, s);
      stopped = s.end != Slot::End::kDone;
    }
    {
      std::lock_guard<std::mutex> lock(sh.m);
      c->done = true;
    }
    sh.finished.notify_all();
  }
}

// Writes a worker's run as the serial job would have written it; a run
// that stopped the job throws as it would have.
void write_slot(Io& io, const ProgramBlock& pb, Study& study, Slot& s) {
  study.current = s.run;
  // A stop's message reaches even a brief job's report.
  if (s.end == Slot::End::kStop) io.u3.mute(false);
  io.u3.put(s.report);
  io.u7.put(s.log);
  io.u6.put(s.console);
  switch (s.end) {
    case Slot::End::kDone: break;
    case Slot::End::kStop: {
      Stop st;
      st.on_console = s.on_console;
      throw st;
    }
    case Slot::End::kNoMemory: throw std::bad_alloc();
    case Slot::End::kFailed: throw std::runtime_error(s.what);
  }
  record_run(io, pb, study, s.rec);
}

// The plan read ahead of the runs: its own units keep any message of a
// failure until every run before it is written.
struct Planner {
  explicit Planner(Io& job) : io(job.plat) {
    io.u3.attach(report, "ARfit.out", false);
    io.u6.attach(console, "standard output", true);
  }
  Io io;
  MemorySink report, console;
  RunBlock block;
  int failed_at = 0;          // the run whose settings could not be read, 0 for none
  bool on_console = false;
  std::shared_ptr<const std::string> text;
  int condition = 0;          // the condition of `text`
};

// Fills a chunk with the next runs of the plan, up to `last`; false when
// nothing was added.
bool plan_chunk(Planner& pl, Chunk& c, int& next, int last) {
  for (; next <= last && pl.failed_at == 0 && static_cast<int>(c.slots.size()) < kChunkRuns; ++next) {
    Slot s;
    s.run = next;
    try {
      s.condition = next_run(pl.io, pl.block, next);
    } catch (const Stop& st) {
      pl.failed_at = next;
      pl.on_console = st.on_console;
      break;
    }
    if (s.condition != pl.condition || !pl.text) {
      pl.condition = s.condition;
      pl.text = std::make_shared<const std::string>(pl.block.condition);
    }
    s.text = pl.text;
    c.slots.push_back(std::move(s));
  }
  return !c.slots.empty();
}

// The parallel loop: this thread reads the plan and writes the results in
// run order; the workers make the runs.
void run_parallel(Io& io, const ProgramBlock& pb, int first, int last, int workers, Study& study) {
  const JobSettings job = job_settings(pb);
  Planner pl(io);
  pl.io.u3.mute(pb.brief);
  pl.io.cnl = std::move(io.cnl);
  pl.io.cnl_place = io.cnl_place;
  skip_runs(pl.io, pl.block, first - 1, 1);
  Shared sh;
  std::vector<std::thread> threads;
  std::deque<std::unique_ptr<Chunk>> pending;   // in run order
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(sh.m);
      sh.closing = true;
      sh.queue.clear();
    }
    sh.work.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
    io.cnl = std::move(pl.io.cnl);
    io.cnl_place = pl.io.cnl_place;
  };
  for (int k = 0; k < workers; ++k)
    threads.emplace_back(worker, std::ref(sh), std::ref(io), std::cref(pb), std::cref(job));
  try {
    int next = first;
    const size_t window = static_cast<size_t>(workers) * kChunksPerWorker;
    for (;;) {
      while (pending.size() < window) {
        auto c = std::make_unique<Chunk>();
        if (!plan_chunk(pl, *c, next, last)) break;
        Chunk* raw = c.get();
        pending.push_back(std::move(c));
        {
          std::lock_guard<std::mutex> lock(sh.m);
          sh.queue.push_back(raw);
        }
        sh.work.notify_one();
      }
      if (pending.empty()) break;
      Chunk& head = *pending.front();
      {
        std::unique_lock<std::mutex> lock(sh.m);
        sh.finished.wait(lock, [&] { return head.done; });
      }
      bool stop_here = false;
      for (Slot& s : head.slots) {
        if (banners(pb)) banner(io.u3, s.run);
        write_slot(io, pb, study, s);
        progress_tick(io.plat, study.progress, s.run - first + 1);
        if ((stop_here = interrupted(io, study, s.run))) break;
      }
      pending.pop_front();
      if (stop_here) {
        pl.failed_at = 0;
        break;
      }
    }
    if (pl.failed_at != 0) {
      // The plan's failure, where the serial job would have met it.
      study.current = pl.failed_at;
      if (banners(pb)) banner(io.u3, pl.failed_at);
      io.u3.mute(false);
      pl.io.u3.flush();
      io.u3.put(pl.report.take());
      io.u6.put(pl.console.take());
      Stop st;
      st.on_console = pl.on_console;
      throw st;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace

JobSettings job_settings(const ProgramBlock& pb) {
  JobSettings job;
  job.nruns = pb.nruns;
  job.pthresh = pb.pthresh;
  job.fmode = pb.modes[0];
  job.omode = pb.modes[1];
  job.methods = pb.methods;
  return job;
}

void banner(Unit& u, int run) {
  u.rec().x(15).a("|").c('=', 14).a("|");
  u.rec().x(15).a("| Run No. ").i(run, run_width(run)).a("  |");
  u.rec().x(15).a("|").c('=', 14).a("|");
  u.empty();
}

void record_run(Io& io, const ProgramBlock& pb, Study& study, const RunRecord& rec) {
  write_run(io, pb.csv, rec);
  tally_run(pb, study, rec);
}

void tally_run(const ProgramBlock& pb, Study& study, const RunRecord& rec) {
  // The plots of a study need the summary's tallies, Summary.out or not.
  if (study.summary || (study.fig.plots && pb.nruns > 1)) {
    summary_add(study.sum, rec);
    for (const RunRecord& r : rec.more) summary_add(study.sum, r);
  }
  figures_add(study.fig, study.sum, rec);
}

void flush_run(Io& io) {
  for (Unit* u : io.files()) {
    u->flush();
    std::string refusal = u->take_refusal();
    if (!refusal.empty()) stop({&io.u0}, {refusal});
  }
}


void run_loop(Io& io, const ProgramBlock& pb, int first, int last, int workers, Study& study) {
  progress_start(io.plat, study.progress, last - first + 1);
  study.running = true;
  io.u3.mute(pb.brief);
  if (workers > 1 && last > first) {
    run_parallel(io, pb, first, last, workers, study);
  } else {
    RunBlock block;
    Work work;
    const JobSettings job = job_settings(pb);
    skip_runs(io, block, first - 1, 1);
    for (int run = first; run <= last; ++run) {
      study.current = run;
      if (banners(pb)) banner(io.u3, run);
      const int condition = next_run(io, block, run);
      RunRecord rec;
      loop(io, job, run, condition, block.condition, work, rec,
           study.fig.plots && pb.nruns == 1 ? &study.fig.run : nullptr);
      record_run(io, pb, study, rec);
      progress_tick(io.plat, study.progress, run - first + 1);
      if (interrupted(io, study, run)) break;
    }
  }
  io.u3.mute(false);
  study.current = 0;
  study.running = false;
}
