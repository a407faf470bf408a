/*
 * Builds the whole boards page as one string: head and styles, title, links, the table or a line
 * for an empty board, and a closing script. Text from outside passes through Escaped before it is
 * joined in; ranks and scores are integers and need none. The script finds the table and the
 * player's own row by the ids "board" and "me", so those must stay the same in both places.
 */
#include "servers/cloud/boards_page.h"

namespace sky::cloud {

std::string BoardsPage::Escaped(const std::string& text) {
  std::string out;
  // Each character is looked at once, so the '&' of an entity just added is not escaped again. The
  // bytes of a multi-byte UTF-8 character match no case and pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string BoardsPage::Title(const std::string& className) {
  if (className == "TAScore") return "タイムアタック";
  if (className == "ELScore") return "エンドレス";
  // A class without a title of its own comes back as given, which is why Render escapes the
  // result.
  return className;
}

// The game's palette: a night sky, cream panels with a brown outline, the own row in gold. The
// pixel look comes from hard edges, stepped shadows and a bitmap-like monospace face; the
// names fall back to the system's CJK fonts.
std::string BoardsPage::Render(const std::string& className, const std::vector<BoardRow>& rows, const std::string& own) {
  // The raw string is broken off wherever a value is joined in, so text written between the
  // delimiters, comments included, would reach the browser.
  std::string html = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)" + Escaped(Title(className)) + R"( - skyhop</title>
<style>
  * { box-sizing: border-box; }
  html { background: #1d2b53; }
  body { margin: 0; padding: 12px; color: #4a2a1a;
         font-family: "DejaVu Sans Mono", "Noto Sans Mono CJK JP", "Noto Sans CJK JP", monospace;
         font-size: clamp(14px, 3.8vw, 20px); -webkit-font-smoothing: none; image-rendering: pixelated; }
  main { max-width: 640px; margin: 0 auto; background: #fff1c9;
         border: 4px solid #4a2a1a; box-shadow: 4px 4px 0 #0b1230, 8px 8px 0 #0b123080; }
  h1 { margin: 0; padding: 10px 12px; font-size: 1.3em; color: #fff1c9; background: #c2463a;
       border-bottom: 4px solid #4a2a1a; letter-spacing: 2px; }
  nav { padding: 6px 12px; border-bottom: 4px dotted #e0b770; }
  nav a { color: #4a2a1a; margin-right: 12px; }
  table { width: 100%; border-collapse: collapse; table-layout: fixed; }
  td, th { padding: 6px 8px; border-bottom: 2px solid #e0b770; white-space: nowrap; overflow: hidden;
           text-overflow: ellipsis; }
  th { text-align: left; background: #f4d9a0; }
  .rank { width: 4.5em; text-align: right; }
  .score { width: 6em; text-align: right; }
  tr.own td { background: #ffcc3d; font-weight: bold; }
  p.empty { padding: 12px; }
</style>
</head>
<body>
<main>
<h1>)" + Escaped(Title(className)) + R"(</h1>
<nav><a href="/boards/TAScore">タイムアタック</a><a href="/boards/ELScore">エンドレス</a></nav>
)";
  // Without rows there is no element with the id "board", and the script then reports a layout
  // width of 0.
  if (rows.empty()) {
    html += "<p class=\"empty\">まだだれもいません</p>\n";
  } else {
    html += "<table id=\"board\">\n<thead><tr><th class=\"rank\">順位</th><th class=\"name\">なまえ</th>"
            "<th class=\"score\">スコア</th></tr></thead>\n<tbody>\n";
    for (const BoardRow& r : rows) {
      // The test for an empty `own` keeps a page opened without a player from marking a row whose
      // objectId is empty too.
      const bool mine = !own.empty() && r.objectId == own;
      // The objectId is only compared and never written out, so the page does not show the
      // records' ids.
      html += std::string("<tr") + (mine ? " class=\"own\" id=\"me\"" : "") + " data-rank=\"" + std::to_string(r.rank) +
              "\"><td class=\"rank\">" + std::to_string(r.rank) + "</td><td class=\"name\">" + Escaped(r.name) +
              "</td><td class=\"score\">" + std::to_string(r.score) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
  }
  // The layout as drawn, for checks of the page at a given width (the table must fit it).
  html += R"(</main>
<script>
  addEventListener('load', () => {
    const t = document.getElementById('board');
    document.body.dataset.viewport = String(innerWidth);
    document.body.dataset.layoutWidth = String(t ? t.getBoundingClientRect().right : 0);
    const me = document.getElementById('me');
    if (me) me.scrollIntoView({block: 'center'});
  });
</script>
</body>
</html>
)";
  return html;
}

}  // namespace sky::cloud
