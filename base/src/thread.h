// Threads and mutexes.
// A Thread runs one work object (ThreadData) and is never stopped from outside: callers wait
// for it by polling its running flag. The flag is set by start before the thread exists and
// cleared by the thread after it has deleted its work object. Mutex is re-entrant: the thread
// that holds it may lock it again (and unlocks it as often).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace base {

class Thread {
public:
	// Work object; the thread that runs it deletes it when run returns
	class ThreadData {
	public:
		virtual void run() = 0;
		virtual ~ThreadData() {}
		Thread* owner = nullptr;
	};

	// Calls function(argument); the function's result is ignored
	template <class A, class F = void (*)(A)> class ThreadDataSA : public ThreadData {
	public:
		ThreadDataSA(const A& a, F f) : argument(a), function(f) {}
		void run() override { function(argument); }
		A argument;
		F function;
	};

	// Calls a copy of the callable with a copy of the argument
	template <class F, class A> class ThreadDataLambda : public ThreadData {
	public:
		ThreadDataLambda(const F& f, const A& a) : callable(f), argument(a) {}
		void run() override { callable(argument); }
		F callable;
		A argument;
	};

	Thread();
	// Logs "Warning: Thread still running\n" when the work still runs; never waits for it
	~Thread();
	Thread(const Thread&) = delete;
	Thread& operator=(const Thread&) = delete;

	// All return false at once when this thread is running, and false when it cannot start
	bool start(void (*function)(int), int argument);
	bool start(int (*function)(int), int argument);
	template <class F, class A> bool start(const F& callable, const A& argument);
	// Takes ownership of data, also when it returns false
	bool begin(ThreadData* data);

	bool isRunning() const { return m_running->load(); }
	// Returns when the running flag is false, testing it every 10 ms
	void wait() const;
	// wait, then reclaims the finished thread, so nothing of it outlives this call
	void join();
	static void sleep(int milliseconds);

	// 0 leaves the system's default; otherwise a nice offset applied as the thread starts
	void setPriority(int priority) { m_priority = priority; }
	int getPriority() const { return m_priority; }

private:
	static void entry(ThreadData* data, std::shared_ptr<std::atomic<bool>> running, int priority);

	// Shared with the running thread, so a thread that outlives this object (detached by
	// the destructor) still has a flag to clear
	std::shared_ptr<std::atomic<bool>> m_running;
	int m_priority;
	std::thread m_thread;
};

template <class F, class A> bool Thread::start(const F& callable, const A& argument) {
	if(isRunning()) return false;
	return begin(new ThreadDataLambda<typename std::decay<F>::type, A>(callable, argument));
}

class Mutex {
public:
	void lock() { m_mutex.lock(); }
	void unlock() { m_mutex.unlock(); }
	bool tryLock() { return m_mutex.try_lock(); }

private:
	std::recursive_mutex m_mutex;
};

// Holds a mutex for its scope. With wait false it only tries; isLocked tells whether it got it.
class MutexLock {
public:
	MutexLock(Mutex* mutex, bool wait = true);
	~MutexLock();
	MutexLock(const MutexLock&) = delete;
	MutexLock& operator=(const MutexLock&) = delete;
	bool isLocked() const { return m_locked; }

private:
	Mutex* m_mutex;
	bool m_locked;
};

} // namespace base
