// The compositor buffer registry: materials and quad passes sample compositor buffers by name
// through proxy textures. A buffer name gets a registry index on first use; a proxy is asked
// for once per (name, attachment) when a material is loaded and stays valid for the program's
// life. Before each step the compositor chain points the proxies at the framebuffer that
// holds the buffer (binding copies the attachment's texture record into the proxy) and
// empties them again while that framebuffer is being drawn into. Main thread only.
#pragma once

#include "base/src/hashmap.h"
#include "base/src/texture.h"
#include <cstddef>
#include <string>
#include <vector>

namespace base {
class FrameBuffer;
}

namespace scene {

class CompositorBufferRegistry {
public:
	// Attachment of a proxy that follows the depth texture
	static const int DEPTH = -1;

	// Made on first call and kept
	static CompositorBufferRegistry* getInstance();

	// The name's index; a new name gets the next one
	size_t getIndex(const char* name);
	// The proxy of that attachment (-1 depth, n colour attachment n), made when new
	base::Texture* getTexture(const char* name, int attachment);
	base::Texture* getTexture(size_t index, int attachment);
	// Every proxy of the index shows the framebuffer's texture for its attachment
	void bind(size_t index, const base::FrameBuffer* framebuffer);
	// Every proxy of the index becomes an empty texture
	void unbind(size_t index);
	// Every proxy becomes an empty texture
	void reset();

	size_t getNameCount() const { return m_names.size(); }
	// "" outside the names
	const char* getName(size_t index) const { return index < m_names.size() ? m_names[index].c_str() : ""; }
	size_t getProxyListCount() const { return m_proxies.size(); }
	// Proxies handed out for an index
	size_t getProxyCount(size_t index) const;

private:
	struct Proxy {
		base::Texture* texture; // owned
		int attachment;
		Proxy* next;
	};

	CompositorBufferRegistry();
	~CompositorBufferRegistry() = delete;

	std::vector<Proxy*> m_proxies;
	base::HashMap<size_t> m_index;
	std::vector<std::string> m_names;
};

} // namespace scene
