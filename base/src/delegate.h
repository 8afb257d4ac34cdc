// Callback object: Delegate<R(Args...)>.
// A delegate is bound to a member function of an object, a plain function, or a member
// function called with arguments stored at binding time. Copies share one heap callable
// through a plain (non-atomic) reference count; the last holder destroys it.
// Firing does not test for a binding: every firing site tests operator bool first.
// The target object is referred to by plain pointer and must outlive the delegates bound to it.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

template <typename Sig> class Delegate;

template <typename R, typename... Args> class Delegate<R(Args...)> {
public:
	class Base {
	public:
		virtual R call(Args... args) = 0;
		virtual ~Base() {}
	};

	template <class T> class Member : public Base {
	public:
		typedef R (T::*Method)(Args...);
		Member(T* object, Method method) : m_object(object), m_method(method) {}
		R call(Args... args) override { return (m_object->*m_method)(std::forward<Args>(args)...); }

	private:
		T* m_object;
		Method m_method;
	};

	template <class F> class Static : public Base {
	public:
		Static(F function) : m_function(function) {}
		R call(Args... args) override { return m_function(std::forward<Args>(args)...); }

	private:
		F m_function;
	};

	// Ignores the event's arguments and calls the method with the stored values, each
	// converted to the type of the method's matching parameter at every call.
	template <class T, class F, class... A> class ArgWrapperM : public Base {
	public:
		ArgWrapperM(T* object, F method, const A&... args) : m_object(object), m_method(method), m_args(args...) {}
		R call(Args...) override { return callStored(std::index_sequence_for<A...>()); }

	private:
		T* m_object;
		F m_method;
		std::tuple<A...> m_args;

		template <std::size_t... I> R callStored(std::index_sequence<I...>) {
			return (m_object->*m_method)(std::get<I>(m_args)...);
		}
	};

	Delegate() : m_callable(nullptr), m_refCount(nullptr) {}
	Delegate(R (*function)(Args...)) : m_callable(nullptr), m_refCount(nullptr) { bind(function); }
	// Shares the binding, exactly as assignment does
	Delegate(const Delegate& other) : m_callable(other.m_callable), m_refCount(other.m_refCount) {
		if(m_refCount) ++*m_refCount;
	}
	~Delegate() { reset(); }

	Delegate& operator=(const Delegate& other) {
		if(&other == this) return *this;
		reset();
		m_callable = other.m_callable;
		m_refCount = other.m_refCount;
		if(m_refCount) ++*m_refCount;
		return *this;
	}

	// Member function; the method may belong to a base class of the object's class
	template <class T, class U> void bind(T* object, R (U::*method)(Args...)) { attach(new Member<U>(object, method)); }
	template <class F> void bind(F function) { attach(new Static<F>(function)); }
	// Member function with stored arguments in place of the event's own
	template <class T, class F, class A0, class... A> void bind(T* object, F method, const A0& arg0, const A&... args) {
		attach(new ArgWrapperM<T, F, A0, A...>(object, method, arg0, args...));
	}

	// Gives up this delegate's share of the callable (the last holder destroys it) and unbinds
	void reset() {
		if(m_refCount && --*m_refCount == 0) {
			delete m_callable;
			delete m_refCount;
		}
		m_callable = nullptr;
		m_refCount = nullptr;
	}
	void unbind() { reset(); }

	bool isBound() const { return m_refCount != nullptr; }
	explicit operator bool() const { return isBound(); }

	R operator()(Args... args) const { return m_callable->call(std::forward<Args>(args)...); }

private:
	void attach(Base* callable) {
		reset();
		m_callable = callable;
		m_refCount = new int(1);
	}

	Base* m_callable;
	int* m_refCount;
};
