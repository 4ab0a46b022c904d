#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading and writing the body of a stream-settings entity: member keys are the source kind's
// prefix, a full stop and the member's key. Reading never fails: a missing or ill-typed value
// gives the member's read default, an enumeration value outside its accepted set the fallback.
namespace Halvoren::Configuration::SettingsBody {

inline QString AddPrefix(const char* prefix, const std::string& key)
{
    return QString::fromUtf8(std::string(prefix) + "." + key);
}

class Reader {
public:
    Reader(const QJsonObject& body, const char* prefix)
        : body_(body)
        , prefix_(prefix)
    {
    }

    // A whole JSON number within 32 bits, else the default.
    int Int(const char* key, int readDefault) const { return ToInt(body_.value(AddPrefix(prefix_, key)), readDefault); }
    double Double(const char* key, double readDefault) const
    {
        const QJsonValue value = body_.value(AddPrefix(prefix_, key));
        return value.isDouble() ? value.toDouble() : readDefault;
    }
    bool Bool(const char* key, bool readDefault) const
    {
        const QJsonValue value = body_.value(AddPrefix(prefix_, key));
        return value.isBool() ? value.toBool() : readDefault;
    }
    QString Text(const char* key) const { return body_.value(AddPrefix(prefix_, key)).toString(); }
    template<typename Enum>
    Enum Checked(const char* key, int readDefault, std::initializer_list<int> accepted, int fallback) const
    {
        return static_cast<Enum>(Accept(Int(key, readDefault), accepted, fallback));
    }
    template<typename Enum>
    Enum Ranged(const char* key, int readDefault, int low, int high, int fallback) const
    {
        const int value = Int(key, readDefault);
        return static_cast<Enum>(value >= low && value <= high ? value : fallback);
    }
    // The colour codes are one byte: the low eight bits are checked and kept.
    template<typename Enum>
    Enum Colour(const char* key, std::initializer_list<int> accepted) const
    {
        return static_cast<Enum>(Accept(Int(key, -1) & 0xff, accepted, 1));
    }

    static int ToInt(const QJsonValue& value, int readDefault)
    {
        if (!value.isDouble())
            return readDefault;
        const double number = value.toDouble();
        if (std::trunc(number) != number || number < INT32_MIN || number > INT32_MAX)
            return readDefault;
        return static_cast<int>(number);
    }

private:
    static int Accept(int value, std::initializer_list<int> accepted, int fallback)
    {
        for (int candidate : accepted) {
            if (candidate == value)
                return value;
        }
        return fallback;
    }

    const QJsonObject& body_;
    const char* prefix_;
};

class Writer {
public:
    explicit Writer(const char* prefix)
        : prefix_(prefix)
    {
    }
    template<typename Value>
    Writer& Set(const char* key, const Value& value)
    {
        body_[AddPrefix(prefix_, key)] = ToJson(value);
        return *this;
    }
    QJsonObject Body() const { return body_; }

private:
    static QJsonValue ToJson(const QString& value) { return value; }
    static QJsonValue ToJson(bool value) { return value; }
    static QJsonValue ToJson(double value) { return value; }
    template<typename Value>
    static QJsonValue ToJson(Value value)
    {
        return static_cast<int>(value);
    }

    const char* prefix_;
    QJsonObject body_;
};

// Moves an old key's value under the current key, replacing what is there; nothing without it.
inline void MoveKey(QJsonObject& body, const QString& from, const QString& to)
{
    if (!body.contains(from))
        return;
    body[to] = body.take(from);
}

// An old bit rate in bit/s, only when it is a number, becomes kbit/s under the current key.
inline void MoveBitRate(QJsonObject& body, const QString& from, const QString& to)
{
    if (!body.value(from).isDouble())
        return;
    body[to] = Reader::ToInt(body.take(from), 1000000) / 1000;
}

} // namespace Halvoren::Configuration::SettingsBody
