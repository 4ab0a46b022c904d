#pragma once

#include <any>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace HalvorenBase {

// A member accessor with its root type erased: compared, ordered and hashed by identity (which
// member of which type, through which members), and applied to a root known only at run time.
class AnyKeyPath {
public:
    struct Hash {
        std::size_t operator()(const AnyKeyPath& path) const { return std::hash<std::string>()(path.identity_); }
    };

    const std::string& identity() const { return identity_; }
    std::type_index rootType() const { return root_; }
    std::type_index valueType() const { return value_; }
    std::size_t hash() const { return Hash()(*this); }

    // The member's value when root holds this accessor's root type, otherwise empty.
    std::any apply(const std::any& root) const { return read_ ? read_(root) : std::any(); }

    friend bool operator==(const AnyKeyPath& a, const AnyKeyPath& b) { return a.identity_ == b.identity_; }
    friend bool operator<(const AnyKeyPath& a, const AnyKeyPath& b) { return a.identity_ < b.identity_; }

protected:
    AnyKeyPath(std::type_index root, std::type_index value, std::string identity,
               std::function<std::any(const std::any&)> read)
        : root_(root), value_(value), identity_(std::move(identity)), read_(std::move(read))
    {
    }

private:
    std::type_index root_;
    std::type_index value_;
    std::string identity_;
    std::function<std::any(const std::any&)> read_;
};

namespace KeyPathDetail {
template <typename Pointer> std::string bytesOf(Pointer pointer)
{
    std::string bytes(sizeof(Pointer), '\0');
    std::memcpy(bytes.data(), &pointer, sizeof(Pointer));
    return bytes;
}
} // namespace KeyPathDetail

// A writable accessor of a member of type Value reached from a Root, possibly through sub-objects.
template <typename Root, typename Value> class KeyPath : public AnyKeyPath {
public:
    using Getter = std::function<Value(const Root&)>;
    using Setter = std::function<void(Root&, Value)>;

    // A data member of Root; two accessors of one member are equal.
    KeyPath(Value Root::*member)
        : KeyPath(std::string(typeid(Root).name()) + "::" + KeyPathDetail::bytesOf(member),
                  [member](const Root& root) { return root.*member; },
                  [member](Root& root, Value value) { root.*member = std::move(value); })
    {
    }

    // Any readable and writable member (a property with getter and setter, a member of a sub-object),
    // named by an identity the caller keeps unique.
    KeyPath(std::string identity, Getter get, Setter set)
        : AnyKeyPath(typeid(Root), typeid(Value), std::string(typeid(Root).name()) + "/" + identity,
                     [get](const std::any& root) -> std::any {
                         if (const Root* typed = std::any_cast<Root>(&root))
                             return get(*typed);
                         return {};
                     }),
          get_(std::move(get)), set_(std::move(set))
    {
    }

    Value get(const Root& root) const { return get_(root); }
    void set(Root& root, Value value) const { set_(root, std::move(value)); }

    // This accessor continued by a data member of its value.
    template <typename Next, typename V = Value> KeyPath<Root, Next> appending(Next V::*member) const
    {
        Getter get = get_;
        Setter set = set_;
        return KeyPath<Root, Next>(
            identity() + "." + KeyPathDetail::bytesOf(member),
            [get, member](const Root& root) { return get(root).*member; },
            [get, set, member](Root& root, Next next) {
                Value value = get(root);
                value.*member = std::move(next);
                set(root, std::move(value));
            });
    }

private:
    Getter get_;
    Setter set_;
};

} // namespace HalvorenBase
