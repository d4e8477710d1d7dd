#pragma once
// The global settings: the one base row, plus the values derived from it and from table plan.
#include "store/connection.h"
#include "store/limit_settings.h"

#include <functional>
#include <string>

namespace gw::store {

inline constexpr const char* kDefaultTransRuleYd = "errorCode=<%var%>result=<%content%>";

// The caller owns the record. The proxy password is held in memory only: never log or print it.
// Before the first load every value is empty, 0 or off, except 2 attempts and a 120 s time-out.
struct Settings {
    std::string lockpwd;
    std::string Trojancode;
    std::string userAgent;
    int delaytime = 0;
    int trymax = 1;
    int attempts = 2;  // trymax + 1: every network attempt count
    int isproxy = 0;
    std::string proxyURL;
    int proxyport = 0;
    std::string proxyuser;
    std::string proxypwd;
    bool proxyget = false;
    std::string recplansel;
    bool isloginrun = false;
    bool ismini = false;
    bool isauto = false;
    bool autoupdate = false;
    int reccj = 0;
    int recmg = 0;
    int recpost = 0;
    int recplan = 0;
    int readtimeout = 120;  // seconds; the network time-out
    std::string transruleyd;
    bool istrimrule = false;
    std::string acceptlan;

    // Sections limits and tls of Gleanwright.ini beside the database.
    LimitSettings limits;

    // Ids of the plans with a time window, ",3,12," style ("," when none).
    std::string TimedPlanIds;
    // Plans switched on by their time window, same form; the scheduler fills it.
    std::string ScheduledPlans = ",";
};

// Reads the first base row into settings, then rebuilds TimedPlanIds, calling pump (when given)
// after each plan row. Without a base row the base values stay as they were. A failure to read
// base gives false with the database's text in error and leaves settings untouched; a failure to
// read table plan leaves TimedPlanIds ",". The limits are read from Gleanwright.ini in the folder
// of the database file (an in-memory database keeps the defaults).
bool LoadSettings(Connection& db, Settings& settings, std::string& error,
                  const std::function<void()>& pump = {});

// The configuration windows are locked at start-up when a lock password is stored.
bool IsLockSet(const Settings& settings);

}  // namespace gw::store
