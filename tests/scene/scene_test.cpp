/*
 * Tests a scene graph and its render queue. Nodes hold local transforms and, when changed, are
 * queued in per-depth changed lists. Scene::updateTransforms turns those lists into derived
 * matrices, parents before children, and getDerivedMatrix can also compute one node early.
 * Drawables on nodes are collected into numbered queues, filtered by visibility and, for cullable
 * ones, by a camera's view. The queue then draws a range of queues in order, optionally sorted by
 * distance to the camera, and the helper drawables log their names so that order can be compared.
 */
#include "src/scene/scene.h"
#include "src/scene/drawable.h"
#include "src/scene/renderqueue.h"
#include "base/src/camera.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

using scene::Drawable;
using scene::RenderQueue;
using scene::Scene;
using scene::SceneNode;

namespace {

// Records the order in which the queue draws it
class RecordingDrawable : public Drawable {
public:
	// The queue index is stored through setRenderQueue. The collection test shows that 256 lands
	// in queue 0.
	RecordingDrawable(std::vector<std::string>* log, const char* name, int queue = 0) : m_log(log), m_name(name) {
		setRenderQueue(queue);
	}
	void draw(scene::RenderState&) override { m_log->push_back(m_name); }

private:
	std::vector<std::string>* m_log;
	std::string m_name;
};

// A drawable with a box of its own, as owners that keep their bounds current give them
class BoxedDrawable : public RecordingDrawable {
public:
	// Writes the inherited bounds directly. The cullable flag decides whether collection against a
	// camera may leave this drawable out.
	BoxedDrawable(std::vector<std::string>* log, const char* name, const vec3& min, const vec3& max, bool cullable)
	    : RecordingDrawable(log, name) {
		m_bounds.min = min;
		m_bounds.max = max;
		setCullable(cullable);
	}
};

// Counts its recomputations through the changed hook
class CountingNode : public SceneNode {
public:
	explicit CountingNode(const char* name) : SceneNode(name) {}
	// Counts every call, then defers to the base so the node's own handling still runs.
	void changed() override {
		++changes;
		SceneNode::changed();
	}
	int changes = 0;
};

// Takes the translation from elements 12 to 14, where the matrices in these tests keep it.
vec3 translation(const Matrix& m) { return vec3(m.m[12], m.m[13], m.m[14]); }

void expectNear(const vec3& expected, const vec3& actual, const char* what) {
	EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
	EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
	EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

TEST(SceneGraph, DerivedMatricesFollowAttachDetachAndMoves) {
	Scene scene;
	SceneNode* a = scene.add(new SceneNode("a"));
	a->setPosition(vec3(10, 0, 0));
	SceneNode* b = a->createChild("b", vec3(0, 5, 0));
	SceneNode* c = b->createChild("c", vec3(0, 0, 1));
	scene.updateTransforms();
	expectNear(vec3(10, 0, 0), translation(a->getDerivedMatrix()), "a after first update");
	expectNear(vec3(10, 5, 0), translation(b->getDerivedMatrix()), "child made by createChild");
	expectNear(vec3(10, 5, 1), translation(c->getDerivedMatrix()), "grandchild");
	// Depth counts from the scene root: a is at 1, so c, two levels below a, is at 3.
	EXPECT_EQ(3u, c->getDepth());

	// Parent and child moved in the same step: the child uses the parent's new matrix
	a->move(vec3(1, 0, 0));
	b->setPosition(vec3(0, 7, 0));
	scene.updateTransforms();
	expectNear(vec3(11, 7, 1), translation(c->getDerivedMatrix()), "after moving parent and child");

	// Rotation and scale of the parent act on the child's offset
	a->setTransform(vec3(0, 0, 0), Quaternion(vec3(0, 0, 1), 1.5707964f), vec3(2, 2, 2));
	scene.updateTransforms();
	expectNear(vec3(-14, 0, 0), translation(b->getDerivedMatrix()), "rotated and scaled parent");

	// Reparenting to another depth: computed at the new depth from the new parent
	SceneNode* d = scene.add(new SceneNode("d"));
	d->setPosition(vec3(0, 0, 100));
	scene.updateTransforms();
	d->addChild(c);
	EXPECT_EQ(2u, c->getDepth());
	EXPECT_EQ(d, c->getParent());
	EXPECT_EQ(0u, b->getChildCount());
	scene.updateTransforms();
	// c's local (0,0,1) plus d's (0,0,100).
	expectNear(vec3(0, 0, 101), translation(c->getDerivedMatrix()), "reparented");

	// Detached nodes keep no scene and leave the lists; re-adding queues them again
	c->setPosition(vec3(0, 0, 2));
	// Moving c queues it in the depth-2 list. detach removes it from that list, clears its scene
	// and depth, and returns false when called a second time.
	EXPECT_EQ(1u, scene.getChangedCount(2));
	EXPECT_TRUE(c->detach());
	EXPECT_EQ(0u, scene.getChangedCount(2));
	EXPECT_EQ(nullptr, c->getScene());
	EXPECT_EQ(0u, c->getDepth());
	EXPECT_FALSE(c->detach());
	a->addChild(c);
	scene.updateTransforms();
	// c's local (0,0,2) under a, which sits at the origin with scale 2, gives (0,0,4). The turn
	// about z leaves z alone.
	expectNear(vec3(0, 0, 4), translation(c->getDerivedMatrix()), "re-added under the scaled parent");
}

TEST(SceneGraph, ChangesAreQueuedOncePerUpdate) {
	Scene scene;
	CountingNode* parent = new CountingNode("parent");
	scene.add(parent);
	CountingNode* child = new CountingNode("child");
	parent->addChild(child);
	scene.updateTransforms();
	// The first update also called changed on the child, so the tally is reset before the step
	// being measured.
	child->changes = 0;

	// Two moves before one update queue the parent once. The update then flags the child once and
	// computes its matrix in the same pass, leaving every depth list empty.
	parent->setPosition(vec3(1, 0, 0));
	parent->setPosition(vec3(2, 0, 0));
	EXPECT_EQ(1u, scene.getChangedCount(1));
	scene.updateTransforms();
	EXPECT_EQ(1, child->changes) << "children are flagged once by the update";
	expectNear(vec3(2, 0, 0), translation(*child->getDerivedMatrixPointer()), "child recomputed in the same update");
	EXPECT_FALSE(child->isChanged());
	for(size_t d = 0; d < scene.getChangedListCount(); ++d) EXPECT_EQ(0u, scene.getChangedCount(d));
}

TEST(SceneGraph, SetMatrixKeepsScaleAndFindChildTakesTheFirst) {
	SceneNode node("n");
	node.setScale(3.f);
	Matrix m;
	Quaternion(vec3(0, 1, 0), 0.5f).toMatrix(m);
	m.setTranslation(vec3(1, 2, 3));
	m.scale(vec3(5, 5, 5));
	// setMatrix takes position and rotation from the matrix but keeps the node's own scale of 3
	// rather than the matrix's 5.
	node.setMatrix(m);
	expectNear(vec3(3, 3, 3), node.getScale(), "scale untouched");
	expectNear(vec3(1, 2, 3), node.getPosition(), "position from the matrix");

	SceneNode* first = node.createChild("twin", vec3());
	// A null name is stored as an empty string. findChild returns the first of the two children
	// named twin.
	node.createChild(nullptr, vec3());
	node.createChild("twin", vec3());
	EXPECT_EQ(first, node.findChild("twin"));
	EXPECT_EQ(nullptr, node.findChild("other"));
	EXPECT_STREQ("", node.getChild(1)->getName());
	// A node cannot remove itself. Adding node under its own grandchild is refused, so neither
	// node's parent nor its children change.
	EXPECT_FALSE(node.removeChild(&node));
	SceneNode* grandchild = first->createChild("grandchild", vec3());
	grandchild->addChild(&node);
	EXPECT_EQ(nullptr, node.getParent()) << "an ancestor is not taken in as a child";
	EXPECT_EQ(0u, grandchild->getChildCount());
}

TEST(SceneGraph, DeletedAndLazilyComputedNodesLeaveTheChangedLists) {
	Scene scene;
	SceneNode* parent = scene.add(new SceneNode("parent"));
	SceneNode* child = parent->createChild("child", vec3(1, 0, 0));
	child->createChild("grandchild", vec3(0, 1, 0));
	// Every node is queued; deleting the children must take them out of the lists
	parent->deleteChildren(true);
	EXPECT_EQ(0u, scene.getChangedCount(2));
	EXPECT_EQ(0u, scene.getChangedCount(3));
	scene.updateTransforms(); // reads the lists: a freed node there is a use after free

	SceneNode* lazy = parent->createChild("lazy", vec3(0, 0, 4));
	SceneNode* below = lazy->createChild("below", vec3(0, 0, 1));
	scene.updateTransforms();
	// Reading the derived matrix right after the move computes it at once and drops lazy from the
	// list. below stays flagged, so the next update places it at 5 + 1.
	lazy->setPosition(vec3(0, 0, 5));
	expectNear(vec3(0, 0, 5), translation(lazy->getDerivedMatrix()), "lazy computation");
	EXPECT_EQ(0u, scene.getChangedCount(2)) << "no longer queued once computed";
	EXPECT_TRUE(below->isChanged()) << "its children still depend on it";
	scene.updateTransforms();
	expectNear(vec3(0, 0, 6), translation(below->getDerivedMatrix()), "child follows the lazy update");
	lazy->setPosition(vec3(0, 0, 7));
	lazy->getDerivedMatrix();
	// Deleting lazy also removes it from its parent, which leaves the parent with no children.
	delete lazy;
	scene.updateTransforms();
	EXPECT_EQ(0u, parent->getChildCount());
}

TEST(SceneGraph, CollectionFollowsVisibilityAndQueueIndexOnly) {
	std::vector<std::string> log;
	Scene scene;
	SceneNode* shown = scene.add(new SceneNode("shown"));
	SceneNode* hidden = scene.add(new SceneNode("hidden"));
	SceneNode* deep = hidden->createChild("deep", vec3());
	// hidden is invisible, so deep is visible on its own yet skipped through its ancestor, while
	// off is hidden directly.
	RecordingDrawable a(&log, "a", 0), b(&log, "b", 256), c(&log, "c", 10), off(&log, "off", 0),
	    under(&log, "under", 0), root(&log, "root", 0);
	shown->addDrawable(&a);
	shown->addDrawable(&b);
	shown->addDrawable(&c);
	shown->addDrawable(&off);
	off.setVisible(false);
	deep->addDrawable(&under);
	hidden->setVisible(false);
	scene.getRoot()->addDrawable(&root);
	EXPECT_TRUE(deep->isVisible());
	EXPECT_FALSE(deep->areAncestorsVisible());

	RenderQueue queue;
	// No camera is given. The 0..0 range passed here does not stop queue 10 from being filled.
	scene.collect(&queue, nullptr, 0, 0);
	struct Case {
		uint8_t queue;
		std::vector<Drawable*> expected;
	} cases[] = {
	    {0, {&root, &a, &b}}, // breadth first; 256 wraps to 0
	    {10, {&c}},           // collected whatever range the pass renders
	    {1, {}},
	};
	for(const Case& k : cases) EXPECT_EQ(k.expected, queue.getQueue(k.queue)) << "queue " << (int)k.queue;

	// render(0,0) draws only queue 0, in the order collected: the root's drawable comes before
	// shown's.
	queue.render(0, 0);
	EXPECT_EQ((std::vector<std::string>{"root", "a", "b"}), log) << "only the rendered range draws";

	// Removing a drawable moves the node's last one into the freed slot, so off goes from index 3
	// to index 0.
	shown->removeDrawable(&a);
	EXPECT_FALSE(a.hasExternalTransform());
	EXPECT_FALSE(shown->hasDrawable(&a));
	EXPECT_EQ(&off, shown->getDrawable(0)) << "the last drawable takes the freed slot";
	scene.getRoot()->removeDrawable(&root);
	shown->removeDrawable(&b);
	shown->removeDrawable(&c);
	shown->removeDrawable(&off);
	deep->removeDrawable(&under);
}

TEST(SceneGraph, CollectionLeavesOutOnlyCullableDrawablesOutsideTheCurrentView) {
	// 90 degrees across, looking along -z: at z = -10 the view spans x and y from -10 to 10
	std::vector<std::string> log;
	Scene scene;
	// ahead is in view and behind sits behind the camera. aside at x 50 lies past the ±10 span,
	// and straddling crosses x 10 and so is kept. unbounded shares behind's box but is not
	// cullable.
	BoxedDrawable ahead(&log, "ahead", vec3(-1, -1, -11), vec3(1, 1, -9), true);
	BoxedDrawable behind(&log, "behind", vec3(-1, -1, 9), vec3(1, 1, 11), true);
	BoxedDrawable aside(&log, "aside", vec3(49, -1, -11), vec3(51, 1, -9), true);
	BoxedDrawable straddling(&log, "straddling", vec3(5, -1, -11), vec3(15, 1, -9), true);
	BoxedDrawable unbounded(&log, "unbounded", vec3(-1, -1, 9), vec3(1, 1, 11), false);
	Drawable* all[] = {&ahead, &behind, &aside, &straddling, &unbounded};
	for(Drawable* d : all) scene.getRoot()->addDrawable(d);

	base::Camera camera(90.0f, 1.0f, 1.0f, 100.0f);
	struct Case {
		vec3 position;
		std::vector<Drawable*> expected;
	} cases[] = {
	    {vec3(0, 0, 0), {&ahead, &straddling, &unbounded}},
	    // Moved without an update of its own planes: the view as placed now counts
	    {vec3(50, 0, 0), {&aside, &unbounded}},
	};
	for(const Case& k : cases) {
		// With the camera at x 50, the view spans x 40 to 60 at z -10, which takes in aside alone
		// among the cullable boxes.
		camera.setPosition(k.position);
		RenderQueue queue;
		scene.collect(&queue, &camera, 0, 0);
		EXPECT_EQ(k.expected, queue.getQueue(0)) << "camera at x " << k.position.x;
	}
	RenderQueue queue;
	scene.collect(&queue, nullptr, 0, 0);
	EXPECT_EQ(5u, queue.getQueue(0).size()) << "without a camera nothing is left out";
	for(Drawable* d : all) scene.getRoot()->removeDrawable(d);
}

// The drawables sit at z 1, 5 and 9 with the camera at z 1, giving distances 0, 4 and 8. SORT_NONE
// keeps insertion order, ascending draws near first, and descending draws far first.
TEST(RenderQueue, RendersRangesInOrderAndSortsByCameraDistance) {
	std::vector<std::string> log;
	RenderQueue queue;
	RecordingDrawable near(&log, "near"), far(&log, "far"), mid(&log, "mid"), q5(&log, "q5"), q3(&log, "q3");
	near.setTransform(vec3(0, 0, 1), Quaternion());
	mid.setTransform(vec3(0, 0, 5), Quaternion());
	far.setTransform(vec3(0, 0, 9), Quaternion());
	base::Camera camera;
	camera.setPosition(vec3(0, 0, 1));
	queue.getState().setCamera(&camera);

	struct Case {
		int mode;
		std::vector<std::string> expected;
	} cases[] = {
	    {RenderQueue::SORT_NONE, {"mid", "far", "near"}},
	    {RenderQueue::SORT_ASCENDING, {"near", "mid", "far"}},
	    {RenderQueue::SORT_DESCENDING, {"far", "mid", "near"}},
	};
	for(const Case& k : cases) {
		queue.clear();
		queue.add(&mid, 7);
		queue.add(&far, 7);
		queue.add(&near, 7);
		queue.setSortMode(7, k.mode);
		log.clear();
		queue.render(0, 255);
		EXPECT_EQ(k.expected, log) << "mode " << k.mode;
	}

	queue.clear();
	queue.add(&q5, 5);
	queue.add(&q3, 3);
	queue.add(&q3, 3);
	log.clear();
	// render(5,3) draws nothing. render(3,5) then draws queues 3 to 5 in order, including q3 twice
	// because it was added twice.
	queue.render(5, 3);
	EXPECT_TRUE(log.empty()) << "first above last draws nothing";
	queue.render(3, 5);
	EXPECT_EQ((std::vector<std::string>{"q3", "q3", "q5"}), log);
	// remove takes a single occurrence from the named queue only. Removing q5 from queue 4 leaves
	// queue 5 untouched.
	queue.remove(&q3, 3);
	queue.remove(&q5, 4);
	EXPECT_EQ(1u, queue.size(3));
	EXPECT_EQ(1u, queue.size(5));
}

} // namespace
