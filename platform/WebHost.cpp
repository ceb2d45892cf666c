/*
 * Passes the three ways out of the game to qh_gated, a JavaScript function embedded in the C++
 * through EM_JS. The number given as its first argument picks the action, which runs when the
 * page's gate calls back, possibly long after the C++ call has returned.
 */
#include "platform/WebHost.h"

#include <emscripten.h>

// clang-format off
// Runs `then` once the grown-up passed the page"s gate; without a gate nothing leaves the game.
EM_JS(void, qh_gated, (int what, const char* a, const char* b, const char* c), {
    var title = UTF8ToString(a), text = UTF8ToString(b), path = UTF8ToString(c);
    var actions = {
        0: function() {
            var url = window.quillamonMoreGamesUrl;
            // An address that does not begin with the https scheme, or is no string at all, only
            // leads to the log line. With noopener the new tab gets no handle on the game's
            // window.
            if (typeof url === "string" && url.indexOf("https:" + "/" + "/") === 0) window.open(url, "_blank", "noopener");
            else console.log("quillamon: more games: no page to show");
        },
        1: function() {
            var bytes;
            try { bytes = FS.readFile(path); } catch (e) {
                console.warn("quillamon warning: cannot read the picture to share (" + path + ")");
                return;
            }
            // A path such as "/tmp/pic.png" gives "pic.png"; one ending in a slash leaves an empty
            // name and takes the default.
            var name = path.split("/").pop() || "quillamon.png";
            var blob = new Blob([bytes], {type: "image/png"});
            var download = function() {
                var url = URL.createObjectURL(blob);
                var link = document.createElement("a");
                link.href = url; link.download = name;
                document.body.appendChild(link); link.click(); link.remove();
                // The click only starts the download, so the blob's address is kept for ten more
                // seconds before its memory is released.
                setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
                console.log("quillamon: share: downloaded " + name);
            };
            var file = null;
            // If File cannot be constructed, file stays null and the picture is downloaded
            // instead.
            try { file = new File([blob], name, {type: "image/png"}); } catch (e) {}
            var data = {files: file ? [file] : [], title: title, text: text};
            if (file && navigator.share && navigator.canShare && navigator.canShare(data)) {
                // An AbortError means the player closed the share sheet, so no download follows;
                // other failures fall back to it.
                navigator.share(data).then(function() { console.log("quillamon: share: shared " + name); },
                    function(e) { if (!e || e.name !== "AbortError") download(); });
            } else {
                download();
            }
        },
        2: function() {
            var q = window.quillamon || {};
            q.leaving = true;
            console.log("quillamon: leaving the game");
            if (history.length > 2) history.go(-2); else window.close();
        }
    };
    var gate = window.quillamonGate;
    if (typeof gate !== "function") {
        console.warn("quillamon warning: no parental gate on this page; the way out stays closed");
        return;
    }
    var passed = false;
    gate(function() {
        if (passed) return;  // one pass, one action
        passed = true;
        actions[what]();
    });
});
// clang-format on

namespace platform {

void WebHost::imsShowMoreGames() {
    qh_gated(0, "", "", "");
}

void WebHost::imsShowShare(const std::string& title, const std::string& link,
                           const std::string& text1, const std::string& text2,
                           const std::string& picturePath) {
    // Joins the non-empty parts with single spaces: "Look", "" and "L" become "Look L".
    std::string text = text1;
    if (!text2.empty()) text += (text.empty() ? "" : " ") + text2;
    if (!link.empty()) text += (text.empty() ? "" : " ") + link;
    // These pointers hold only during this call. qh_gated turns them into JavaScript strings
    // before it asks the gate, so a late pass still has its texts.
    qh_gated(1, title.c_str(), text.c_str(), picturePath.c_str());
}

void WebHost::imsExitByBackKey() {
    qh_gated(2, "", "", "");
}

}  // namespace platform
