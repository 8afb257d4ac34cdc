// Replacing a save: a process killed at any moment of a save, or a save that fails half way,
// leaves the previous save in place and loadable.
#include "base/src/file.h"
#include "game/savefile.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A world of the game's usual size, so that each save takes a while to write
std::vector<uint8_t> saveBytes(int gold) {
	SavedGame g;
	g.width = 512;
	g.height = 256;
	g.gold = gold;
	g.chest = vec3(256, 200, -2);
	g.kinds.assign(g.width * g.height, 2);
	g.types.assign(g.width * g.height, 0);
	g.visibility.assign(g.width * g.height, (uint8_t)gold);
	g.orders.assign(g.width * g.height, 0);
	return savefile::encode(g);
}

std::vector<uint8_t> readAll(const std::string& path) {
	std::vector<uint8_t> bytes;
	FILE* f = fopen(path.c_str(), "rb");
	if(!f) return bytes;
	uint8_t buffer[65536];
	size_t n;
	while((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
	fclose(f);
	return bytes;
}

bool exists(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

TEST(SaveFileReplace, KilledAtRandomMomentsTheOldSaveStays) {
	const std::string path = testing_paths::scratch("killed") + "/quick.sav";
	const std::vector<uint8_t> first = saveBytes(1), second = saveBytes(2);
	ASSERT_TRUE(base::replaceFile(path.c_str(), first.data(), first.size()));
	std::mt19937 random(20261214);
	int sawSecond = 0;
	for(int run = 0; run < 60; ++run) {
		int done[2];
		ASSERT_EQ(pipe(done), 0);
		const pid_t child = fork();
		ASSERT_GE(child, 0);
		if(child == 0) {
			// Saves the two games in turn until it is killed, and tells of each save finished
			close(done[0]);
			for(int i = 0;; ++i) {
				const std::vector<uint8_t>& bytes = i % 2 ? first : second;
				base::replaceFile(path.c_str(), bytes.data(), bytes.size());
				if(write(done[1], "s", 1) != 1) _exit(1);
			}
		}
		close(done[1]);
		// Killed during its first save, or some time after one or two finished saves, however
		// slow the build and the machine make each save
		char finished;
		for(int saves = run % 3; saves > 0; --saves) ASSERT_EQ(read(done[0], &finished, 1), 1);
		usleep(std::uniform_int_distribution<int>(0, 30000)(random));
		kill(child, SIGKILL);
		close(done[0]);
		int status = 0;
		waitpid(child, &status, 0);
		const std::vector<uint8_t> now = readAll(path);
		SavedGame game;
		std::string problem;
		ASSERT_EQ(savefile::decode(now.data(), now.size(), 1, game, problem), savefile::VALID)
		    << "run " << run << ": " << problem;
		ASSERT_TRUE(now == first || now == second) << "run " << run;
		sawSecond += now == second;
	}
	// The saver got through at least once, so the kills also fell between whole saves
	EXPECT_GT(sawSecond, 0);
}

TEST(SaveFileReplace, AFailedSaveLeavesTheOldOneAndNoLeftover) {
	const std::string folder = testing_paths::scratch("failed");
	const std::string path = folder + "/exit.sav";
	const std::vector<uint8_t> old = saveBytes(7), fresh = saveBytes(8);
	ASSERT_TRUE(base::replaceFile(path.c_str(), old.data(), old.size()));

	// Files may not grow past 4096 bytes: a write fails half way
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if(child == 0) {
		signal(SIGXFSZ, SIG_IGN);
		rlimit limit = {4096, 4096};
		setrlimit(RLIMIT_FSIZE, &limit);
		std::string problem;
		const bool saved = base::replaceFile(path.c_str(), fresh.data(), fresh.size(), &problem);
		_exit(!saved && problem.rfind("cannot write " + path + ".tmp: ", 0) == 0 ? 0 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the failed write";
	EXPECT_EQ(readAll(path), old);
	EXPECT_FALSE(exists(path + ".tmp"));

	struct Case {
		std::string path;
		const char* problem;
	};
	const Case cases[] = {
	    {folder + "/missing/exit.sav", "cannot create "},
	    {folder, "cannot rename "}, // the path is a folder
	    {"", "no file name"},
	};
	for(const Case& c : cases) {
		std::string problem;
		EXPECT_FALSE(base::replaceFile(c.path.c_str(), fresh.data(), fresh.size(), &problem)) << c.path;
		EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
		EXPECT_FALSE(exists(c.path + ".tmp")) << c.path;
	}
	EXPECT_EQ(readAll(path), old);
}

} // namespace
