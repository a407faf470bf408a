#pragma once

// The keys of the stored preferences, with the kind each is read and written as.
namespace sky::keys {

inline constexpr const char* kTutorial = "tutorial";          // bool
inline constexpr const char* kTutorialName = "tutorialName";  // string
inline constexpr const char* kTABestScore = "TABestScore";    // int
inline constexpr const char* kELBestScore = "ELBestScore";    // int
inline constexpr const char* kRuleTA = "ruleTA";              // bool
inline constexpr const char* kRuleEL = "ruleEL";              // bool
inline constexpr const char* kRuleRW = "ruleRW";              // bool
inline constexpr const char* kHasCarrot = "hasCarrot";        // bool
inline constexpr const char* kNonAd = "nonAd";                // bool
inline constexpr const char* kBgmVolume = "bgmVolume";        // float
inline constexpr const char* kSeVolume = "seVolume";          // float
inline constexpr const char* kLoadedTA = "loadedTA";          // bool
inline constexpr const char* kLoadedEL = "loadedEL";          // bool
inline constexpr const char* kSavedTA = "savedTA";            // bool
inline constexpr const char* kSavedEL = "savedEL";            // bool
inline constexpr const char* kTaRankingID = "taRankingID";    // string
inline constexpr const char* kElRankingID = "elRankingID";    // string
inline constexpr const char* kTAName = "TAName";              // string
inline constexpr const char* kTAScore = "TAScore";            // string
inline constexpr const char* kELName = "ELName";              // string
inline constexpr const char* kELScore = "ELScore";            // string
inline constexpr const char* kMyTARank = "myTARank";          // int
inline constexpr const char* kMyELRank = "myELRank";          // int
inline constexpr const char* kMyName = "myName";              // string

}  // namespace sky::keys
