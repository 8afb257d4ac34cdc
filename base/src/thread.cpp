#include "base/src/thread.h"
#include "base/src/log.h"

#include <chrono>
#include <system_error>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {

Thread::Thread() : m_running(std::make_shared<std::atomic<bool>>(false)), m_priority(0) {}

Thread::~Thread() {
	if(isRunning()) {
		logPrint("Warning: Thread still running\n");
		// Never wait here; the work keeps its own share of the flag
		if(m_thread.joinable()) m_thread.detach();
	} else if(m_thread.joinable()) {
		m_thread.join();
	}
}

bool Thread::start(void (*function)(int), int argument) {
	if(isRunning()) return false;
	return begin(new ThreadDataSA<int>(argument, function));
}

bool Thread::start(int (*function)(int), int argument) {
	if(isRunning()) return false;
	return begin(new ThreadDataSA<int, int (*)(int)>(argument, function));
}

bool Thread::begin(ThreadData* data) {
	data->owner = this;
	if(isRunning()) {
		delete data;
		return false;
	}
	// The previous run has cleared its flag and is at most returning from its entry
	if(m_thread.joinable()) m_thread.join();

	// Set before the thread exists so a wait issued straight after start sees it
	m_running->store(true);
	try {
		m_thread = std::thread(entry, data, m_running, m_priority);
	} catch(const std::system_error&) {
		m_running->store(false);
		logPrint("Failed to create thread\n");
		delete data;
		return false;
	}
	return true;
}

void Thread::entry(ThreadData* data, std::shared_ptr<std::atomic<bool>> running, int priority) {
	if(priority != 0) {
		// Higher priority means a lower nice value; raising it may need privileges, so
		// a refusal leaves the default
		setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), -priority);
	}
	data->run();
	delete data;
	running->store(false);
}

void Thread::wait() const {
	while(isRunning()) sleep(10);
}

void Thread::join() {
	wait();
	if(m_thread.joinable()) m_thread.join();
}

void Thread::sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

MutexLock::MutexLock(Mutex* mutex, bool wait) : m_mutex(mutex), m_locked(true) {
	if(wait)
		m_mutex->lock();
	else
		m_locked = m_mutex->tryLock();
}

MutexLock::~MutexLock() {
	if(m_locked) m_mutex->unlock();
}

} // namespace base
