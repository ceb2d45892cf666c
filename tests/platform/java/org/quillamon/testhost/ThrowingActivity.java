package org.quillamon.testhost;

/** A host activity whose methods all throw. */
public final class ThrowingActivity {
    private ThrowingActivity() {}

    public static void showMoreGames() { throw new IllegalStateException("no store here"); }
    public static void showBanner() { throw new IllegalStateException("no banner here"); }

    public static void Share(String title, String link, String text1, String text2, String path) {
        throw new IllegalArgumentException("cannot share " + path);
    }
}
