// A named pipe with a watcher blocked at its writing end. Anything that opens the pipe for
// reading wakes the watcher, so a reader that opens it neither hangs for ever nor goes
// unnoticed; a reader that leaves it alone lets the watcher wait until the pipe is dropped.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_fifo {

class WatchedFifo {
public:
	explicit WatchedFifo(const std::string& path) : m_path(path) {
		m_made = mkfifo(m_path.c_str(), 0600) == 0;
		if(!m_made) return;
		m_watcher = std::thread([this] {
			const int fd = open(m_path.c_str(), O_WRONLY);
			if(!m_released) m_opened = true;
			if(fd >= 0) close(fd);
		});
	}
	~WatchedFifo() {
		if(!m_made) return;
		// Our own reading end releases the watcher when nothing else did
		m_released = true;
		const int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
		m_watcher.join();
		if(fd >= 0) close(fd);
		unlink(m_path.c_str());
	}
	WatchedFifo(const WatchedFifo&) = delete;
	WatchedFifo& operator=(const WatchedFifo&) = delete;

	bool made() const { return m_made; }
	const char* path() const { return m_path.c_str(); }
	// True once something other than this object opened the pipe for reading
	bool opened() const { return m_opened; }

private:
	std::string m_path;
	bool m_made = false;
	std::atomic<bool> m_released{false};
	std::atomic<bool> m_opened{false};
	std::thread m_watcher;
};

// A named pipe with a reader waiting at its other end: anything that opens it for writing is
// let through at once, its bytes are read and dropped, and the opening is noticed. A second
// name for the pipe ("<path>.watch") keeps it reachable when its own name is removed or
// replaced, so that the reader can always be let go.
class ReadWatchedFifo {
public:
	explicit ReadWatchedFifo(const std::string& path) : m_path(path), m_watch(path + ".watch") {
		m_made = mkfifo(m_path.c_str(), 0600) == 0 && link(m_path.c_str(), m_watch.c_str()) == 0;
		if(!m_made) return;
		m_reader = std::thread([this] {
			const int fd = open(m_watch.c_str(), O_RDONLY);
			if(fd < 0) return;
			if(!m_released) {
				m_opened = true;
				char buffer[65536];
				while(read(fd, buffer, sizeof buffer) > 0) {
				}
			}
			close(fd);
		});
	}
	~ReadWatchedFifo() {
		if(!m_made) return;
		// Our own opening for reading and writing never waits, and lets the reader's through
		m_released = true;
		const int fd = open(m_watch.c_str(), O_RDWR | O_NONBLOCK);
		m_reader.join();
		if(fd >= 0) close(fd);
		// The pipe's own name goes only when it still names the pipe
		struct stat own, watch;
		if(lstat(m_path.c_str(), &own) == 0 && stat(m_watch.c_str(), &watch) == 0 && own.st_ino == watch.st_ino)
			unlink(m_path.c_str());
		unlink(m_watch.c_str());
	}
	ReadWatchedFifo(const ReadWatchedFifo&) = delete;
	ReadWatchedFifo& operator=(const ReadWatchedFifo&) = delete;

	bool made() const { return m_made; }
	const char* path() const { return m_path.c_str(); }
	// True once something other than this object opened the pipe for writing
	bool opened() const { return m_opened; }

private:
	std::string m_path, m_watch;
	bool m_made = false;
	std::atomic<bool> m_released{false};
	std::atomic<bool> m_opened{false};
	std::thread m_reader;
};

} // namespace testing_fifo
