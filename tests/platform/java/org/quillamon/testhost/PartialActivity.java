package org.quillamon.testhost;

import java.util.ArrayList;
import java.util.List;

/**
 * A host activity that has only some of the methods, and others in the wrong shape: an instance
 * method, a wrong return type, a share with the wrong parameters.
 */
public final class PartialActivity {
    private static final List<String> calls = new ArrayList<>();

    private PartialActivity() {}

    public static synchronized String[] records() {
        return calls.toArray(new String[0]);
    }

    public static synchronized void reset() {
        calls.clear();
    }

    public static synchronized void showMoreGames() { calls.add("showMoreGames"); }

    public void hideBanner() { calls.add("hideBanner"); }

    public static int showInterstitial() {
        calls.add("showInterstitial");
        return 1;
    }

    public static void Share(String path) { calls.add("Share"); }
}
