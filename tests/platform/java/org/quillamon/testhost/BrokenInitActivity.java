package org.quillamon.testhost;

/** A host activity whose class fails to initialise, as when a dependency is missing. */
public final class BrokenInitActivity {
    static final int BROKEN = Integer.parseInt("not a number");

    private BrokenInitActivity() {}

    public static void showMoreGames() {}
}
