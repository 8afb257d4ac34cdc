/*
 * Keeps the registry's name indices and proxy textures. Names get dense indices in the order they
 * are first asked for, through a hash map plus a parallel name list. Each index heads a singly
 * linked list of proxies, one per attachment, newest first. Binding overwrites a proxy's texture
 * record with the framebuffer's and unbinding overwrites it with a default texture, so the
 * pointers getTexture hands out keep working. The single instance is made on first use and, with
 * its destructor deleted, is never freed.
 */
#include "src/scene/compositorbuffers.h"
#include "base/src/framebuffer.h"

namespace scene {

CompositorBufferRegistry::CompositorBufferRegistry() : m_index(8) {}

CompositorBufferRegistry* CompositorBufferRegistry::getInstance() {
	static CompositorBufferRegistry* registry = new CompositorBufferRegistry();
	return registry;
}

size_t CompositorBufferRegistry::getIndex(const char* name) {
	// A null name shares the index of "".
	if(!name) name = "";
	auto it = m_index.find(name);
	if(it != m_index.end()) return it->value;
	const size_t index = m_names.size();
	m_index[name] = index;
	m_names.push_back(name);
	return index;
}

base::Texture* CompositorBufferRegistry::getTexture(const char* name, int attachment) {
	return getTexture(getIndex(name), attachment);
}

base::Texture* CompositorBufferRegistry::getTexture(size_t index, int attachment) {
	// One list per index up to and including this one
	if(index >= m_proxies.size()) m_proxies.resize(index + 1, nullptr);
	for(Proxy* p = m_proxies[index]; p; p = p->next) {
		if(p->attachment == attachment) return p->texture;
	}
	// The new proxy goes to the head of the list and stays an empty texture until the index is
	// bound.
	Proxy* proxy = new Proxy{new base::Texture(), attachment, m_proxies[index]};
	m_proxies[index] = proxy;
	return proxy->texture;
}

size_t CompositorBufferRegistry::getProxyCount(size_t index) const {
	size_t count = 0;
	if(index < m_proxies.size()) {
		for(const Proxy* p = m_proxies[index]; p; p = p->next) ++count;
	}
	return count;
}

void CompositorBufferRegistry::bind(size_t index, const base::FrameBuffer* framebuffer) {
	if(index >= m_proxies.size() || !framebuffer) return;
	for(Proxy* p = m_proxies[index]; p; p = p->next) {
		const base::Texture* source =
		    p->attachment < 0 ? framebuffer->getDepthTexture() : framebuffer->getColourTexture(p->attachment);
		*p->texture = *source;
	}
}

void CompositorBufferRegistry::unbind(size_t index) {
	if(index >= m_proxies.size()) return;
	for(Proxy* p = m_proxies[index]; p; p = p->next) *p->texture = base::Texture();
}

void CompositorBufferRegistry::reset() {
	for(size_t i = 0; i < m_proxies.size(); ++i) unbind(i);
}

} // namespace scene
