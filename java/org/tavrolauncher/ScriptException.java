package org.tavrolauncher;

// A launch script the entry cannot act on; the message tells the player what is wrong.
public final class ScriptException extends Exception {
    private static final long serialVersionUID = 1L;

    public ScriptException(String message) {
        super(message);
    }
}
