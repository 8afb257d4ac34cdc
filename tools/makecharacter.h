// The game's models: the worker figure with its clips, the chest and the item models.
// Each function returns the finished document; makecharacter writes them into data/.
#pragma once

#include "tools/modelwriter.h"

#include <vector>

namespace tools {

// A traversal clip: its root carries the worker w tiles forward and h tiles up
struct TraversalMove {
	const char* name;
	int w, h;
};
const std::vector<TraversalMove>& traversalMoves();

// The skinned worker (bones "root", "prop_back1", "prop_hand" among others)
base::XML makeWorker();
// The worker's skeleton with "Jog", "SitFloor", "Dig", "pickup" and the traversal clips
base::XML makeWorkerAnimations();
// A bag of size 0 to 2, skinned to the worker's back bone
MeshData bagMesh(int size);

base::XML makeChest();
base::XML makeGold();
// Picks of grade 0 to 2
base::XML makePick(int grade);
base::XML makeBag(int size);

} // namespace tools
