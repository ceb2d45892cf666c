package org.quillamon.testhost;

/**
 * A host activity whose method does real work inside the VM: hot code that keeps meeting null,
 * which the VM's compiled code handles through its own fault signals.
 */
public final class BusyActivity {
    public static int nullsCaught;

    private BusyActivity() {}

    private static int[] sometimesNull(int i) {
        return i % 1000 == 999 ? null : new int[1];
    }

    public static void showMoreGames() {
        int caught = 0;
        for (int i = 0; i < 2_000_000; i++) {
            int[] slot = sometimesNull(i);
            try {
                slot[0] = i;
            } catch (NullPointerException e) {
                caught++;
            }
        }
        nullsCaught = caught;
    }
}
