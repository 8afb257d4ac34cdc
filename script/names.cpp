#include "script/names.h"

#include "base/src/hashmap.h"

#include <cstring>
#include <string>

namespace script {

namespace {
	// The table is made on first use so that names interned during the static initialisation
	// of other files find it ready.
	struct NameTable {
		base::HashMap<int> ids{8};
		std::vector<const char*> names; // the map's own key copies, indexed by id
	};

	NameTable& table() {
		static NameTable instance;
		return instance;
	}
} // namespace

unsigned nameToId(const char* name) {
	if(!name) return INVALID_NAME;
	NameTable& t = table();
	base::HashMap<int>::iterator it = t.ids.find(name);
	if(it != t.ids.end()) return (unsigned)it->value;
	if(strchr(name, '.')) return INVALID_NAME;
	const unsigned id = (unsigned)t.names.size();
	t.ids[name] = (int)id;
	t.names.push_back(t.ids.find(name)->key);
	return t.ids.size() - 1;
}

const char* idToName(unsigned id) {
	const NameTable& t = table();
	return id < t.names.size() ? t.names[id] : "";
}

int findNameId(const char* name) {
	if(!name) return -1;
	const NameTable& t = table();
	base::HashMap<int>::const_iterator it = t.ids.find(name);
	return it != t.ids.end() ? it->value : -1;
}

unsigned nameCount() { return (unsigned)table().names.size(); }

VariablePath::VariablePath(const char* text) {
	if(!text || !text[0]) return;
	std::string copy(text);
	size_t start = 0;
	while(start <= copy.size()) {
		size_t end = copy.find('.', start);
		if(end == std::string::npos) end = copy.size();
		if(end > start) m_ids.push_back(nameToId(copy.substr(start, end - start).c_str()));
		start = end + 1;
	}
}

String VariablePath::toString() const {
	std::string text;
	for(size_t i = 0; i < m_ids.size(); ++i) {
		if(i) text += '.';
		text += idToName(m_ids[i]);
	}
	return String(text.c_str());
}

} // namespace script
