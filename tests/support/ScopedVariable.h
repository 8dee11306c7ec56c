// Sets or removes one environment variable for the life of the object and
// puts the old value back after.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace belmarin::test {

class ScopedVariable {
public:
    // A null `value` removes the variable.
    ScopedVariable(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ScopedVariable(const char *name, const std::string &value) : ScopedVariable(name, value.c_str()) {}
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

    void set(const char *value) const
    {
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace belmarin::test
