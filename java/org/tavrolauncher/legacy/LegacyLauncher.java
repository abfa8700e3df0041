package org.tavrolauncher.legacy;

import java.applet.Applet;
import org.tavrolauncher.EntryPoint;
import org.tavrolauncher.GameLauncher;
import org.tavrolauncher.LaunchScript;
import org.tavrolauncher.ScriptException;

// Old games that run as an applet in a window the launcher side provides, or through a plain main class
// when they have no applet.
public final class LegacyLauncher implements GameLauncher {
    @Override
    public void launch(LaunchScript script) throws Exception {
        if (script.appletClass() != null) {
            Class<?> appletClass;
            try {
                appletClass = Class.forName(script.appletClass(), true, ClassLoader.getSystemClassLoader());
            } catch (ClassNotFoundException e) {
                appletClass = null;
            }
            if (appletClass != null) {
                if (!Applet.class.isAssignableFrom(appletClass))
                    throw new ScriptException("The applet class " + script.appletClass() + " is not an applet.");
                AppletFrame.show(script, (Applet) appletClass.newInstance());
                return;
            }
            if (script.mainClass() == null)
                throw new ScriptException("The applet class " + script.appletClass() + " is not on the class path.");
        }
        EntryPoint.runMain(script.mainClass(), script.params());
    }
}
