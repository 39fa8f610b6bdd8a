// The runs of a job (see jobrun.h).
#include "control/jobrun.h"

#include <algorithm>
#include <array>
#include <atomic>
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

// Runs handed to a thread at a time: enough to make the hand-over cheap
// against short runs, few enough that the threads finish together.
constexpr int kChunkRuns = 8;
// Chunks under way or waiting to be written, per thread that makes runs:
// bounds the memory that finished but unwritten runs hold.
constexpr int kChunksPerThread = 4;

bool banners(const ProgramBlock& pb) { return pb.nruns > 1 || pb.first_given; }

// An interrupt after run `run`: true when the job is to end here.
bool interrupted(Io& io, Study& study, int run) {
  const int sig = io.plat.interrupted();
  if (sig == 0) return false;
  // The journal has every run up to here before the interrupt's record.
  journal_flush(io, study.journal);
  interrupt_record(io, run);
  study.signal = sig;
  study.interrupted_after = run;
  return true;
}

// One run of a chunk: its settings, then what it wrote. Chunks are used
// again, so that the texts keep their room from run to run.
struct Slot {
  int run = 0;
  int condition = 0;
  std::shared_ptr<const std::string> text;  // the condition's parameter text
  std::string report, log, console, errors;
  RunRecord rec;
  enum class End { kDone, kStop, kNoMemory, kFailed } end = End::kDone;
  bool on_console = false;
  std::string what;          // an unexpected failure's text
};

struct Chunk {
  std::array<Slot, kChunkRuns> slots;
  int count = 0;             // slots in use
  bool done = false;         // under Shared::m
};

struct Shared {
  std::mutex m;
  std::condition_variable work, finished;
  std::deque<Chunk*> queue;  // chunks waiting for a thread
  // No more runs are started: the workers leave when the queue is empty.
  // Read between runs without the lock.
  std::atomic<bool> closing{false};
};

// What a thread needs to make runs: its own units, whose records are kept
// in memory until the driver writes them out in run order, and its own
// work arrays.
struct Maker {
  Maker(Io& job_io, const ProgramBlock& pb, const JobSettings& settings)
      : io(job_io.plat), brief(pb.brief), job(settings) {
    io.seed = job_io.seed;
    io.u3.attach(report, "ARfit.out", false);
    io.u7.attach(log, "Sim.log", false);
    io.u6.attach(console, "standard output", true);
    io.u0.attach(errors, "standard error", true);
    if (!job_io.u7.is_open()) io.u7.close();
  }
  Io io;
  MemorySink report, log, console, errors;
  Work work;
  bool brief;
  const JobSettings& job;
};

// Hands the sink's text to the slot and the slot's old room to the sink.
void hand_over(MemorySink& sink, std::string& to) {
  std::swap(sink.text, to);
  sink.text.clear();
}

// Makes the run of a slot. Its record starts empty, as the serial loop's
// does; it is emptied here rather than on the driver, which has the plan
// and the writes to do.
void make_run(Maker& mk, Slot& s) {
  Io& io = mk.io;
  io.u3.mute(mk.brief);
  s.rec = RunRecord();
  try {
    loop(io, mk.job, s.run, s.condition, *s.text, mk.work, s.rec);
  } catch (const Stop& st) {
    s.end = Slot::End::kStop;
    s.on_console = st.on_console;
  } catch (const std::bad_alloc&) {
    s.end = Slot::End::kNoMemory;
  } catch (const std::exception& e) {
    s.end = Slot::End::kFailed;
    s.what = e.what();
  }
  for (Unit* u : {&io.u3, &io.u7, &io.u6, &io.u0}) u->flush();
  hand_over(mk.report, s.report);
  hand_over(mk.log, s.log);
  hand_over(mk.console, s.console);
  hand_over(mk.errors, s.errors);
}

// Makes the runs of a chunk, on a worker or on the driver. After a run that
// stops the job the chunk's later runs are not made, nor any once the
// driver closes (an interrupt, a stop).
void make_chunk(Shared& sh, Maker& mk, Chunk& c) {
  bool stopped = false;
  for (int k = 0; k < c.count; ++k) {
    Slot& s = c.slots[k];
    stopped = stopped || sh.closing.load(std::memory_order_relaxed);
    if (stopped) {
      s.end = Slot::End::kFailed;
      continue;
    }
    make_run(mk, s);
    stopped = s.end != Slot::End::kDone;
  }
  {
    std::lock_guard<std::mutex> lock(sh.m);
    c.done = true;
  }
  sh.finished.notify_one();  // only the driver waits for a chunk
}

// The next queued chunk, waiting for one; null once the pool closes.
Chunk* next_chunk(Shared& sh) {
  std::unique_lock<std::mutex> lock(sh.m);
  sh.work.wait(lock, [&] { return !sh.queue.empty() || sh.closing; });
  if (sh.queue.empty()) return nullptr;
  Chunk* c = sh.queue.front();
  sh.queue.pop_front();
  return c;
}

void worker(Shared& sh, Io& job_io, const ProgramBlock& pb, const JobSettings& job) {
  Maker mk(job_io, pb, job);
  while (Chunk* c = next_chunk(sh)) make_chunk(sh, mk, *c);
}

// The in-order writer, shared by the serial and the parallel loop: every
// run's records reach the files between begin and end, in run order.
struct InOrder {
  Io& io;
  const ProgramBlock& pb;
  Study& study;
  int first;  // the loop's first run, for the progress count

  // The run's banner: the run is in progress from here.
  void begin(int run) {
    study.current = run;
    if (banners(pb)) banner(io.u3, run);
  }
  // The finished run written out and counted, the progress redrawn; true
  // when an interrupt ends the job after it.
  bool end(const RunRecord& rec) {
    const int run = study.current;
    record_run(io, pb, study, rec);
    journal_run(io, study.journal, rec, run);
    progress_tick(io.plat, study.progress, run - first + 1);
    return interrupted(io, study, run);
  }
};

// Puts what a worker's run wrote into the job's units; a run that stopped
// the job throws as it would have in this thread.
void put_slot(Io& io, Slot& s) {
  // A stop's message reaches even a brief job's report.
  if (s.end == Slot::End::kStop) io.u3.mute(false);
  io.u3.put(s.report);
  io.u7.put(s.log);
  io.u6.put(s.console);
  io.u0.put(s.errors);
  switch (s.end) {
    case Slot::End::kDone: return;
    case Slot::End::kStop: {
      Stop st;
      st.on_console = s.on_console;
      throw st;
    }
    case Slot::End::kNoMemory: throw std::bad_alloc();
    case Slot::End::kFailed: throw std::runtime_error(s.what);
  }
}

// Writes a finished chunk in run order; true when an interrupt ends the
// job after one of its runs.
bool write_chunk(InOrder& w, Chunk& c) {
  for (int k = 0; k < c.count; ++k) {
    Slot& s = c.slots[k];
    w.begin(s.run);
    put_slot(w.io, s);
    if (w.end(s.rec)) return true;
  }
  return false;
}

// The plan read ahead of the runs: its own units keep any message of a
// failure until every run before it is written. It reads the control file
// from where the job's reading stands and hands it back when done.
struct Planner {
  Planner(Io& job, bool brief) : io(job.plat), job_io(job) {
    io.u3.attach(report, "ARfit.out", false);
    io.u6.attach(console, "standard output", true);
    io.u3.mute(brief);
    io.cnl = std::move(job.cnl);
    io.cnl_place = job.cnl_place;
  }
  ~Planner() {
    job_io.cnl = std::move(io.cnl);
    job_io.cnl_place = io.cnl_place;
  }
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;
  Io io;
  Io& job_io;
  MemorySink report, console;
  RunBlock block;
  int failed_at = 0;          // the run whose settings could not be read, 0 for none
  bool on_console = false;
  std::shared_ptr<const std::string> text;
  int condition = 0;          // the condition of `text`
};

// A slot of a chunk used again, as a new one for run `run`; its texts keep
// their room.
void reset(Slot& s, int run) {
  s.run = run;
  s.end = Slot::End::kDone;
  s.on_console = false;
  for (std::string* t : {&s.report, &s.log, &s.console, &s.errors, &s.what}) t->clear();
}

// Fills an empty chunk with the next runs of the plan, up to `last`; false
// when nothing was added.
bool plan_chunk(Planner& pl, Chunk& c, int& next, int last) {
  c.count = 0;
  c.done = false;
  for (; next <= last && pl.failed_at == 0 && c.count < kChunkRuns; ++next) {
    Slot& s = c.slots[c.count];
    reset(s, next);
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
    ++c.count;
  }
  return c.count > 0;
}

// The plan's failure, written where the serial job would have met it.
[[noreturn]] void plan_failure(InOrder& w, Planner& pl) {
  w.begin(pl.failed_at);
  w.io.u3.mute(false);
  pl.io.u3.flush();
  w.io.u3.put(pl.report.take());
  w.io.u6.put(pl.console.take());
  Stop st;
  st.on_console = pl.on_console;
  throw st;
}

// The worker threads and the chunks under way, in run order.
struct Pool {
  Shared sh;
  std::vector<std::thread> threads;
  std::deque<std::unique_ptr<Chunk>> pending;
  std::vector<std::unique_ptr<Chunk>> spare;  // written chunks, to be used again

  void start(int workers, Io& io, const ProgramBlock& pb, const JobSettings& job) {
    for (int k = 0; k < workers; ++k)
      threads.emplace_back(worker, std::ref(sh), std::ref(io), std::cref(pb), std::cref(job));
  }
  // A written chunk when there is one, else a new one.
  std::unique_ptr<Chunk> empty_chunk() {
    if (spare.empty()) return std::make_unique<Chunk>();
    std::unique_ptr<Chunk> c = std::move(spare.back());
    spare.pop_back();
    return c;
  }
  // Queues chunks of the plan until `window` are under way.
  void feed(Planner& pl, int& next, int last, std::size_t window) {
    while (pending.size() < window) {
      std::unique_ptr<Chunk> c = empty_chunk();
      if (!plan_chunk(pl, *c, next, last)) {
        spare.push_back(std::move(c));
        return;
      }
      Chunk* raw = c.get();
      pending.push_back(std::move(c));
      {
        std::lock_guard<std::mutex> lock(sh.m);
        sh.queue.push_back(raw);
      }
      sh.work.notify_one();
    }
  }
  // The oldest chunk, once its runs are made: while a worker makes it, this
  // thread makes the queued chunks itself rather than wait.
  Chunk& head(Maker& self) {
    Chunk& c = *pending.front();
    std::unique_lock<std::mutex> lock(sh.m);
    while (!c.done) {
      if (sh.queue.empty()) {
        sh.finished.wait(lock);
        continue;
      }
      Chunk* mine = sh.queue.front();
      sh.queue.pop_front();
      lock.unlock();
      make_chunk(sh, self, *mine);
      lock.lock();
    }
    return c;
  }
  // The oldest chunk written: kept to be used again.
  void written() {
    spare.push_back(std::move(pending.front()));
    pending.pop_front();
  }
  // Starts no more runs and waits for the workers to leave.
  void join() {
    {
      std::lock_guard<std::mutex> lock(sh.m);
      sh.closing = true;
      sh.queue.clear();
    }
    sh.work.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
  ~Pool() { join(); }
};

// The parallel loop over `threads` threads: this one reads the plan, writes
// the results in run order and makes runs while it would wait; the workers,
// one fewer, make runs.
void run_parallel(InOrder& w, int last, int threads) {
  const JobSettings job = job_settings(w.pb);
  // Passed on the job's units: a passed-over block that cannot be read
  // stops the job before any run, its message where the job's go.
  RunBlock passed;
  skip_runs(w.io, passed, job, w.first - 1, 1);
  Planner pl(w.io, w.pb.brief);
  pl.block = std::move(passed);
  Maker self(w.io, w.pb, job);
  Pool pool;
  pool.start(threads - 1, w.io, w.pb, job);
  int next = w.first;
  const std::size_t window = static_cast<std::size_t>(threads) * kChunksPerThread;
  for (;;) {
    pool.feed(pl, next, last, window);
    if (pool.pending.empty()) break;
    if (write_chunk(w, pool.head(self))) return;  // interrupted: the plan's failure, if any, is not reached
    pool.written();
  }
  if (pl.failed_at != 0) {
    pool.join();
    plan_failure(w, pl);
  }
}

// The serial loop: each run is made and written here.
void run_serial(InOrder& w, int last) {
  RunBlock block;
  Work work;
  const JobSettings job = job_settings(w.pb);
  const bool one_run_plots = w.study.fig.plots && w.pb.nruns == 1;
  skip_runs(w.io, block, job, w.first - 1, 1);
  for (int run = w.first; run <= last; ++run) {
    w.begin(run);
    const int condition = next_run(w.io, block, run);
    RunRecord rec;
    loop(w.io, job, run, condition, block.condition, work, rec, one_run_plots ? &w.study.fig.run : nullptr);
    if (w.end(rec)) return;
  }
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
  const bool tallied = study.summary || ((study.fig.plots || study.fig.tables) && pb.nruns > 1);
  if (tallied) summary_add(study.sum, rec);
  figures_add(study.fig, study.sum, rec);
  if (!tallied) return;
  // Each method's record goes to the plots right after its own group took
  // it, so that its estimates are drawn as its method's.
  for (const RunRecord& r : rec.more) {
    summary_add(study.sum, r);
    figures_add_method(study.fig, study.sum, r);
  }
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
  InOrder w{io, pb, study, first};
  if (workers > 1 && last > first) {
    run_parallel(w, last, workers);
  } else {
    run_serial(w, last);
  }
  io.u3.mute(false);
  study.current = 0;
  study.running = false;
}
