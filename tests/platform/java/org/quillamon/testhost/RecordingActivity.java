package org.quillamon.testhost;

import java.util.ArrayList;
import java.util.List;

/** A host activity with every method the bridge calls; each call is kept for the test to read. */
public final class RecordingActivity {
    private static final List<String[]> calls = new ArrayList<>();

    private RecordingActivity() {}

    private static synchronized void record(String... call) {
        calls.add(call);
    }

    /** Every call so far: the method name, then its arguments. */
    public static synchronized String[][] records() {
        return calls.toArray(new String[0][]);
    }

    public static synchronized void reset() {
        calls.clear();
    }

    public static void showMoreGames() { record("showMoreGames"); }
    public static void showBanner() { record("showBanner"); }
    public static void hideBanner() { record("hideBanner"); }
    public static void showRectangleBanner() { record("showRectangleBanner"); }
    public static void hideRectangleBanner() { record("hideRectangleBanner"); }
    public static void showInterstitial() { record("showInterstitial"); }
    public static void exitByBackKey() { record("exitByBackKey"); }
    public static void showPopupAds() { record("showPopupAds"); }
    public static void showApplovinVedioAds() { record("showApplovinVedioAds"); }

    public static void Share(String title, String link, String text1, String text2, String path) {
        record("Share", title, link, text1, text2, path);
    }
}
