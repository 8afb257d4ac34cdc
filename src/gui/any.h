// gui::Any: the GUI's variant. Holds one value of any copyable type by value and copies it
// deeply: copies never share a holder, so changing one never shows in another. An Any is
// equal to another only when both hold the same type and the values compare equal (types
// without an operator== are never equal); a held value never equals an empty Any, and two
// empty Anys are equal.
#pragma once

#include <type_traits>
#include <typeinfo>
#include <utility>

namespace gui {

class Any {
public:
	class AnyValue {
	public:
		virtual AnyValue* clone() const = 0;
		virtual const std::type_info& getType() const = 0;
		virtual ~AnyValue() {}
		virtual bool equals(const Any& other) const = 0;
	};

	template <typename T> class AnyValueT : public AnyValue {
	public:
		explicit AnyValueT(const T& value) : m_value(value) {}
		AnyValue* clone() const override { return new AnyValueT<T>(m_value); }
		const std::type_info& getType() const override { return typeid(T); }
		bool equals(const Any& other) const override;
		T m_value;
	};

	Any() : m_value(nullptr) {}
	template <typename T, typename = std::enable_if_t<!std::is_same<std::decay_t<T>, Any>::value>>
	Any(const T& value) : m_value(new AnyValueT<std::decay_t<T>>(value)) {}
	// A text literal is held as const char*, not as an array
	Any(const char* text) : m_value(new AnyValueT<const char*>(text)) {}
	Any(const Any& other) : m_value(other.m_value ? other.m_value->clone() : nullptr) {}
	Any(Any&& other) noexcept : m_value(other.m_value) { other.m_value = nullptr; }
	~Any() { delete m_value; }

	Any& operator=(const Any& other);
	Any& operator=(Any&& other) noexcept;

	bool empty() const { return !m_value; }
	// Exact type: no conversions
	template <typename T> bool isType() const { return m_value && m_value->getType() == typeid(T); }
	// Null when empty or of another type
	template <typename T> T* cast() { return isType<T>() ? &static_cast<AnyValueT<T>*>(m_value)->m_value : nullptr; }
	template <typename T> const T* cast() const {
		return isType<T>() ? &static_cast<const AnyValueT<T>*>(m_value)->m_value : nullptr;
	}
	// The held T, or fallback when empty or of another type
	template <typename T> const T& getValue(const T& fallback) const {
		const T* value = cast<T>();
		return value ? *value : fallback;
	}

	bool operator==(const Any& other) const { return m_value ? m_value->equals(other) : other.empty(); }
	bool operator!=(const Any& other) const { return !(*this == other); }

private:
	AnyValue* m_value;
};

// Text for a list or table cell: a gui::String's pointer (null when empty), a const char* or
// char* itself, "True"/"False", ints with "%d", floats and doubles with "%g" (in one static
// buffer that the next call overwrites), "??" for anything else.
const char* anyToString(const Any& value);

class Widget;
// Shows a value in a widget: a bool checks a checkbox; text (a const char* or a non-empty
// gui::String; otherwise empty text) becomes a label's or button's caption or a text box's
// text; an icon takes text as an icon name, else the held int as an index (-1 when none).
// Other widgets, and a null widget, are left alone.
void setWidgetValue(Widget* widget, const Any& value);

namespace detail {
	template <typename T, typename = void> struct HasEquality : std::false_type {};
	template <typename T>
	struct HasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>>
	    : std::true_type {};

	template <typename T> bool valuesEqual(const T& a, const T& b) {
		if constexpr(HasEquality<T>::value)
			return static_cast<bool>(a == b);
		else
			return false;
	}
} // namespace detail

template <typename T> bool Any::AnyValueT<T>::equals(const Any& other) const {
	const T* value = other.cast<T>();
	return value && detail::valuesEqual(m_value, *value);
}

inline Any& Any::operator=(const Any& other) {
	if(&other == this) return *this;
	AnyValue* copy = other.m_value ? other.m_value->clone() : nullptr;
	delete m_value;
	m_value = copy;
	return *this;
}

inline Any& Any::operator=(Any&& other) noexcept {
	if(&other == this) return *this;
	delete m_value;
	m_value = other.m_value;
	other.m_value = nullptr;
	return *this;
}

} // namespace gui
