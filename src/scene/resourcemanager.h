// Named, reference-counted resources found along search directories.
// A manager maps names to entries; a name that is not registered is created through the
// manager's default loader, and a load that failed is remembered (count -999) so a missing
// asset is reported once by its loader and never tried again. Several names may share one
// entry (aliases). Counts are plain integers that start at 0 for resources made by get;
// every further get or find adds one. There is no release by name: a resource stays loaded
// until its manager is cleared or destroyed. Main thread only.
#pragma once

#include "base/src/hashmap.h"
#include "base/src/log.h"
#include <cstddef>
#include <string>
#include <vector>

template <class T> class ResourceManager;

// Makes and deletes resources of one type for a manager. Loaders are kept for the
// program's life by whoever installs them.
template <class T> class ResourceLoader {
public:
	// A new resource, or null when it cannot be made
	virtual T* load(const char* name, ResourceManager<T>* manager) = 0;
	virtual void unload(T* resource) = 0;
};

class ResourceManagerBase {
public:
	virtual ~ResourceManagerBase() {}

	// Appends a search directory; null or empty is ignored
	void addPath(const char* dir);
	// Tries each search directory joined with name, in order, accepting regular files only.
	// The bare name is never tried. On success path names the file.
	bool findFile(const char* name, std::string& path) const;
	// The same, writing at most size - 1 characters into path, always terminated
	bool findFile(const char* name, char* path, size_t size) const;
	const std::vector<std::string>& getPaths() const { return m_paths; }

protected:
	std::vector<std::string> m_paths;
};

template <class T> class ResourceManager : public ResourceManagerBase {
public:
	// Count of an entry whose load failed
	static constexpr int FAILED = -999;

	struct Entry {
		T* resource;               // null while not loaded
		int count;                 // FAILED flags a failed load
		ResourceLoader<T>* loader; // null: the manager's default loader
		const char* name;          // the table's key copy of one name mapping to this entry
	};

	// Walks (name, resource) pairs in table order; an alias is visited under each name
	class iterator {
	public:
		iterator(typename base::HashMap<Entry*>::iterator it) : m_it(it) {}
		iterator& operator++() {
			++m_it;
			return *this;
		}
		bool operator==(const iterator& o) const { return m_it == o.m_it; }
		bool operator!=(const iterator& o) const { return m_it != o.m_it; }
		const char* key() const { return m_it->key; }
		T* value() const { return m_it->value->resource; }
		Entry* entry() const { return m_it->value; }
		iterator& operator*() { return *this; }

	private:
		typename base::HashMap<Entry*>::iterator m_it;
	};

	explicit ResourceManager(ResourceLoader<T>* defaultLoader = nullptr);
	~ResourceManager() override;
	ResourceManager(const ResourceManager&) = delete;
	ResourceManager& operator=(const ResourceManager&) = delete;

	void setLoader(ResourceLoader<T>* loader) { m_loader = loader; }
	// Frees resources that have no loader to unload them (registered from resource files);
	// without it such resources are only forgotten
	void setDeleter(void (*deleter)(T*)) { m_deleter = deleter; }
	ResourceLoader<T>* getLoader() const { return m_loader; }

	// The resource, loaded when needed; raises the count of a registered name
	T* get(const char* name);
	// A registered resource without ever loading; raises the count
	T* find(const char* name);
	// Registered and not failed
	bool contains(const char* name) const;
	// Registers a resource made elsewhere. A resource already registered under another name
	// makes this name an alias (loader and refCount are then ignored).
	void add(const char* name, T* resource, ResourceLoader<T>* loader = nullptr, int refCount = 1);
	// Drops one reference and unloads at the last one (always when forced). True when the
	// entry holds nothing any more.
	bool release(Entry* entry, bool force = false);
	// Force-releases every entry
	void clear();

	// The entry of a name without touching its count; null when not registered
	Entry* getEntry(const char* name) const;
	// Number of registered names
	unsigned size() const { return m_table.size(); }

	iterator begin() { return iterator(m_table.begin()); }
	iterator end() { return iterator(m_table.end()); }

private:
	void unload(Entry* entry);
	T* loadNamed(ResourceLoader<T>* loader, const char* name, bool& cycle);
	bool isReferenced(const Entry* entry) const;
	Entry* findResource(const T* resource) const;
	void repointName(Entry* entry);

	base::HashMap<Entry*> m_table;
	ResourceLoader<T>* m_loader;
	void (*m_deleter)(T*);
	// Entries taken out of the table while someone still held them; freed with the manager
	std::vector<Entry*> m_retired;
	// Names being loaded right now, to refuse a resource that needs itself
	std::vector<std::string> m_loading;
};

// ---------------------------------------------------------------------------------

template <class T>
ResourceManager<T>::ResourceManager(ResourceLoader<T>* defaultLoader)
    : m_table(8), m_loader(defaultLoader), m_deleter(nullptr) {}

template <class T> ResourceManager<T>::~ResourceManager() {
	clear();
	// Aliases share an entry: free each one once
	std::vector<Entry*> entries;
	for(auto it = m_table.begin(); it != m_table.end(); ++it) {
		bool seen = false;
		for(Entry* e : entries) seen = seen || e == it->value;
		if(!seen) entries.push_back(it->value);
	}
	for(Entry* e : entries) delete e;
	for(Entry* e : m_retired) delete e;
}

template <class T> T* ResourceManager<T>::get(const char* name) {
	if(!name || !name[0]) return nullptr;
	Entry* entry = m_table.get(name, nullptr);
	if(!entry) {
		if(!m_loader) return nullptr;
		bool cycle = false;
		T* resource = loadNamed(m_loader, name, cycle);
		if(cycle) return nullptr; // the outer load of this name records the outcome
		// A loader that registered this very name itself leaves nothing to add
		Entry* now = m_table.get(name, nullptr);
		if(now && resource && now->resource == resource) return resource;
		add(name, resource, nullptr, resource ? 0 : FAILED);
		return resource;
	}
	if(entry->count == FAILED) return nullptr;
	++entry->count;
	if(!entry->resource) {
		ResourceLoader<T>* loader = entry->loader ? entry->loader : m_loader;
		bool cycle = false;
		if(loader) {
			T* resource = loadNamed(loader, name, cycle);
			// A loader that registered this name itself has retired the entry it replaced:
			// the name's new entry already holds what it made
			if(m_table.get(name, nullptr) != entry) return resource;
			entry->resource = resource;
		}
	}
	return entry->resource;
}

template <class T> T* ResourceManager<T>::loadNamed(ResourceLoader<T>* loader, const char* name, bool& cycle) {
	for(const std::string& loading : m_loading) {
		if(loading == name) {
			logPrint("Resource Error: '%s' depends on itself\n", name);
			cycle = true;
			return nullptr;
		}
	}
	m_loading.push_back(name);
	T* resource = loader->load(name, this);
	m_loading.pop_back();
	return resource;
}

template <class T> T* ResourceManager<T>::find(const char* name) {
	if(!name || !name[0]) return nullptr;
	Entry* entry = m_table.get(name, nullptr);
	if(!entry || entry->count == FAILED) return nullptr;
	++entry->count;
	return entry->resource;
}

template <class T> bool ResourceManager<T>::contains(const char* name) const {
	if(!name) return false;
	const Entry* entry = m_table.get(name, nullptr);
	return entry && entry->count != FAILED;
}

template <class T> typename ResourceManager<T>::Entry* ResourceManager<T>::getEntry(const char* name) const {
	return name ? m_table.get(name, nullptr) : nullptr;
}

template <class T>
void ResourceManager<T>::add(const char* name, T* resource, ResourceLoader<T>* loader, int refCount) {
	if(!name) return;
	Entry* old = m_table.get(name, nullptr);
	if(old) {
		if(old->resource == resource && resource) return; // registered already: nothing changes
		m_table.erase(name);
		if(isReferenced(old)) {
			// Other names still lead to it: drop this name's reference only
			release(old, false);
			repointName(old);
		} else if((old->resource && old->count > 1) || (!old->resource && old->count > 0)) {
			// Still held elsewhere: unloading would leave those holders dangling, so it
			// stays loaded until the manager is cleared. An empty entry with a count is
			// being reloaded by a get that still refers to it.
			--old->count;
			old->name = nullptr;
			m_retired.push_back(old);
		} else {
			release(old, false);
			delete old;
		}
	}
	if(resource) {
		if(Entry* shared = findResource(resource)) {
			m_table[name] = shared;
			return;
		}
	}
	Entry* entry = new Entry{resource, refCount, loader, nullptr};
	m_table[name] = entry;
	entry->name = m_table.find(name)->key;
}

template <class T> bool ResourceManager<T>::release(Entry* entry, bool force) {
	if(!entry || entry->count == FAILED || !entry->resource) return true;
	--entry->count;
	if(entry->count > 0 && !force) return false;
	unload(entry);
	return true;
}

template <class T> void ResourceManager<T>::clear() {
	for(auto it = m_table.begin(); it != m_table.end(); ++it) release(it->value, true);
	for(Entry* e : m_retired) release(e, true);
}

template <class T> void ResourceManager<T>::unload(Entry* entry) {
	ResourceLoader<T>* loader = entry->loader ? entry->loader : m_loader;
	if(loader && entry->resource)
		loader->unload(entry->resource);
	else if(m_deleter && entry->resource)
		m_deleter(entry->resource);
	entry->resource = nullptr;
	entry->count = 0;
}

template <class T> bool ResourceManager<T>::isReferenced(const Entry* entry) const {
	for(auto it = m_table.begin(); it != m_table.end(); ++it) {
		if(it->value == entry) return true;
	}
	return false;
}

template <class T> typename ResourceManager<T>::Entry* ResourceManager<T>::findResource(const T* resource) const {
	for(auto it = m_table.begin(); it != m_table.end(); ++it) {
		if(it->value->resource == resource) return it->value;
	}
	return nullptr;
}

template <class T> void ResourceManager<T>::repointName(Entry* entry) {
	for(auto it = m_table.begin(); it != m_table.end(); ++it) {
		if(it->value == entry) {
			entry->name = it->key;
			return;
		}
	}
}
