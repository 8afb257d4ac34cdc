#include "game/generator.h"
#include "game/tilemap.h"

#include "base/src/log.h"
#include "base/src/random.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

namespace {
const int MAX_THREADS = 16;
}

float workerProgress(unsigned done, unsigned total) {
	if(total == 0) return 0;
	// Beyond 2^24 tiles the float quotient of the last tiles rounds up to 1
	const float belowOne = 0.99999994f;
	return std::min((float)done / (float)total, belowOne);
}

bool GenerationLayer::passes(float n, float d) const { return n > threshold - std::pow(d, depth.y) * depth.x; }

float GenerationLayer::sample(const Fractal<float>& noise, const vec2& p, bool useOffset) const {
	const float o = useOffset ? offset : 0.0f;
	const float point[2] = {(p.x + o) * scale.x, (p.y + o) * scale.y};
	float n = noise.evaluate(point, 2);
	if(turbulent) n = 1 - 2 * std::fabs(n);
	return n;
}

// ------------------------------------------------------------------------------------------

bool TileGrid::isGenerating() const {
	base::MutexLock lock(&m_lock);
	return m_workerCount >= 0;
}

bool TileGrid::isWriting() const {
	base::MutexLock lock(&m_lock);
	return m_workerCount > 0;
}

bool TileGrid::generate(const GenerationLayer& clear, const std::vector<GenerationLayer>& types, int seed,
                        int threads) {
	if(!beginGeneration(seed)) return false;
	m_context->clear = clear;
	m_context->types = types;
	return startWorkers(threads);
}

bool TileGrid::beginGeneration(int& seed) {
	if(isWriting()) {
		logPrint("Error: World generation is already running\n");
		return false;
	}
	if(seed == 0) seed = (int)time(nullptr);
	logPrint("[Generating world (%d)]\n", seed);
	base::srand((unsigned)seed);
	std::fill(m_kinds.begin(), m_kinds.end(), (uint8_t)SOLID);
	std::fill(m_types.begin(), m_types.end(), (uint8_t)0);
	delete m_context; // left by a run that was refused its workers
	m_context = new GenerationContext();
	return true;
}

bool TileGrid::startWorkers(int threads) {
	if(threads < 1) threads = 1;
	if(threads > MAX_THREADS) threads = MAX_THREADS;
	// Handles of an earlier run may still be ending their threads after their work was done,
	// which takes moments: no need for the 10 ms polls of wait
	for(auto& t : m_threads)
		while(t->isRunning()) std::this_thread::yield();
	while((int)m_threads.size() < threads) m_threads.emplace_back(new base::Thread());
	m_progress.store(0.0f, std::memory_order_release);
	m_stop.store(false);
	m_context->rowWorkers = threads;
	{
		base::MutexLock lock(&m_lock);
		m_workerCount = threads;
	}
	std::vector<int> refused;
	for(int i = 0; i < threads; ++i) {
		const int workers = threads;
		// The work object holds a copy of this callable; the grid outlives it because the
		// destructor waits for every worker
		auto body = [this, workers](int worker) { runWorker(worker, workers); };
		if(!m_threads[i]->start(body, i)) refused.push_back(i);
	}
	// Without a thread the share is generated here, so the world is still complete. Only once
	// every thread is started: the threads never wait for a share run here.
	for(int i : refused) {
		logPrint("Warning: Generating map part %d on the main thread\n", i);
		runWorker(i, -threads);
	}
	return true;
}

// Workers take rows one at a time until none are left; no two threads write into the same
// cache lines but where two rows meet. The slope draws follow the lanes' random sequences in
// lane order, so they wait until every row is in; then each worker takes whole lanes. Neither
// the clear test nor the type layers depend on the draws (a special layer only asks whether
// the tile was cleared), so the world is the same as if each lane's tiles had been finished
// one by one in order, on any number of threads. A worker run on the calling thread (workers
// given negated) never waits: the workers on threads take the lanes.
void TileGrid::runWorker(int worker, int workers) {
	const bool onCaller = workers < 0;
	GenerationContext& context = *m_context;
	const unsigned width = (unsigned)m_width;
	const float height = (float)m_height;
	for(;;) {
		if(m_stop.load(std::memory_order_relaxed)) break;
		const int y = context.nextRow.fetch_add(1, std::memory_order_relaxed);
		if(y >= m_height) break;
		if(worker == 0) m_progress.store(workerProgress((unsigned)y, (unsigned)m_height), std::memory_order_relaxed);
		const float d = 1 - (float)y / height;
		for(unsigned x = 0; x < width; ++x) {
			const unsigned idx = x + (unsigned)y * width;
			const vec2 p((float)x, (float)y);
			const bool border = x == 0 || y == 0 || (int)x == m_width - 1 || y == m_height - 1;
			const bool cleared = context.clear.passes(context.clear.sample(context.fbm, p, false), d);
			uint8_t type = 0;
			for(const GenerationLayer& layer : context.types) {
				if(layer.special && (border || cleared)) continue;
				if(layer.passes(layer.sample(context.fbm, p, true), d)) type = (uint8_t)layer.type;
			}
			// Border tiles are made solid after the draws, which also count them
			m_kinds[idx] = cleared ? EMPTY : SOLID;
			m_types[idx] = type;
		}
	}

	bool allRows;
	{
		std::unique_lock<std::mutex> lock(context.lock);
		allRows = --context.rowWorkers == 0;
		if(allRows)
			context.rowsDone.notify_all();
		else if(!onCaller)
			context.rowsDone.wait(lock, [&context] { return context.rowWorkers == 0; });
	}
	if(allRows || !onCaller) {
		for(int lane = context.nextLane.fetch_add(1); lane < GENERATION_LANES; lane = context.nextLane.fetch_add(1))
			if(!m_stop.load()) drawSlopes(lane);
	}

	base::MutexLock lock(&m_lock);
	logPrint("Warning: Finished generating\n");
	if(--m_workerCount > 0) return;
	m_progress.store(1.0f, std::memory_order_release);
	delete m_context;
	m_context = nullptr;
	m_workersDone.notify_all();
}

void TileGrid::drawSlopes(int lane) {
	GenerationContext& context = *m_context;
	const unsigned total = (unsigned)m_width * (unsigned)m_height;
	// A lane reads and decides only its own tiles, so its draws do not depend on the others'
	std::vector<uint8_t>& slopes = context.slopes[lane];
	slopes.assign((total + GENERATION_LANES - 1) / GENERATION_LANES, 0);
	base::srand(1);
	for(unsigned idx = (unsigned)lane, k = 0; idx < total; idx += GENERATION_LANES, ++k) {
		if(m_kinds[idx] == SOLID) {
			const int r = base::rand();
			if((double)((float)r / 32767.0f) > 0.6) slopes[k] = 1;
		}
	}
	if(context.lanesDone.fetch_add(1) + 1 < GENERATION_LANES) return;
	// The last lane: every lane's slopes, then the border made solid over them
	for(unsigned idx = 0; idx < total; ++idx)
		if(context.slopes[idx % GENERATION_LANES][idx / GENERATION_LANES]) m_kinds[idx] = SLOPE;
	const size_t top = (size_t)(m_height - 1) * m_width;
	std::fill(m_kinds.begin(), m_kinds.begin() + m_width, (uint8_t)SOLID);
	std::fill(m_kinds.begin() + top, m_kinds.end(), (uint8_t)SOLID);
	for(int y = 1; y < m_height - 1; ++y) {
		m_kinds[(size_t)y * m_width] = SOLID;
		m_kinds[(size_t)y * m_width + m_width - 1] = SOLID;
	}
}

void TileGrid::waitForWorkers() const {
	base::MutexLock lock(&m_lock);
	m_workersDone.wait(m_lock, [this] { return m_workerCount <= 0; });
}

void TileGrid::stopWorkers() {
	m_stop.store(true);
	for(auto& t : m_threads) t->join();
	delete m_context;
	m_context = nullptr;
}

bool TileGrid::finishGeneration() {
	{
		base::MutexLock lock(&m_lock);
		if(m_workerCount != 0) {
			logPrint("Error: No finished world generation to complete\n");
			return false;
		}
	}
	fixSlopes(Point(0, 0), Point(m_width, m_height));
	for(Chunk& c : m_chunks) c.dirty = true;
	m_meshesDirty = true;
	int gold = 0;
	for(size_t i = 0; i < m_kinds.size(); ++i)
		if(m_types[i] == 2 && (m_kinds[i] == SOLID || m_kinds[i] == SLOPE)) ++gold;
	logPrint("Gold on map: %d\n", gold);
	base::MutexLock lock(&m_lock);
	m_workerCount = -1;
	return true;
}
