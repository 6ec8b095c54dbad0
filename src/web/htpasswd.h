#ifndef HTPASSWD_H
#define HTPASSWD_H

#include <QString>

#include <mutex>
#include <set>
#include <string>
#include <vector>

struct HtpasswdEntry
{
    std::string user;
    std::string hash;   // "$2y$..." as htpasswd -B writes it
};

// Reads an htpasswd file of bcrypt entries; any other kind of hash (MD5
// "$apr1$", SHA "{SHA}", crypt) is refused, naming its line, as is a file
// without a single user. False with the reason in error.
bool readHtpasswd(const QString &path, std::vector<HtpasswdEntry> &entries, QString &error);

// Checks HTTP basic credentials against the entries with the system's
// crypt library. A bcrypt check costs tens of milliseconds, so credentials
// that passed are remembered (as their hash, not in clear) for the next
// requests of the same browser.
class PasswordCheck
{
public:
    void setEntries(std::vector<HtpasswdEntry> entries) { entries_ = std::move(entries); }
    bool empty() const { return entries_.empty(); }
    // authorization: the request's Authorization header.
    bool allows(const std::string &authorization) const;

private:
    std::vector<HtpasswdEntry> entries_;
    mutable std::mutex mutex_;
    mutable std::set<std::string> passed_;
    mutable std::mutex hashing_;
};

#endif
