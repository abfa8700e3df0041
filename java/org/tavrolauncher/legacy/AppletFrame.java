package org.tavrolauncher.legacy;

import java.applet.Applet;
import java.applet.AppletContext;
import java.applet.AppletStub;
import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.Frame;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.util.HashMap;
import java.util.Map;
import org.tavrolauncher.LaunchScript;

// The window an applet game runs in, with the parameters a browser page would have given it.
final class AppletFrame implements AppletStub {
    private final Applet applet;
    private final Map<String, String> parameters = new HashMap<String, String>();

    private AppletFrame(Applet applet, LaunchScript script) {
        this.applet = applet;
        parameters.put("username", script.userName() == null ? "Player" : script.userName());
        if (script.sessionId() != null)
            parameters.put("sessionid", script.sessionId());
        parameters.put("stand-alone", "true");
    }

    static void show(LaunchScript script, Applet applet) {
        AppletFrame stub = new AppletFrame(applet, script);
        applet.setStub(stub);
        final Frame frame = new Frame(script.windowTitle() == null ? "" : script.windowTitle());
        frame.setLayout(new BorderLayout());
        frame.add(applet, BorderLayout.CENTER);
        if (script.maximized()) {
            frame.pack();
            frame.setExtendedState(Frame.MAXIMIZED_BOTH);
        } else {
            int width = script.windowWidth() > 0 ? script.windowWidth() : 854;
            int height = script.windowHeight() > 0 ? script.windowHeight() : 480;
            applet.setPreferredSize(new Dimension(width, height));
            frame.pack();
        }
        frame.setLocationRelativeTo(null);
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent event) {
                stub.applet.stop();
                stub.applet.destroy();
                frame.dispose();
                System.exit(0);
            }
        });
        frame.setVisible(true);
        applet.init();
        applet.start();
    }

    @Override
    public boolean isActive() {
        return true;
    }

    @Override
    public URL getDocumentBase() {
        return getCodeBase();
    }

    @Override
    public URL getCodeBase() {
        // The game's working folder stands in for the page the applet came from.
        try {
            return new File(".").getAbsoluteFile().toURI().toURL();
        } catch (MalformedURLException e) {
            return null;
        }
    }

    @Override
    public String getParameter(String name) {
        return parameters.get(name);
    }

    @Override
    public AppletContext getAppletContext() {
        return null;
    }

    @Override
    public void appletResize(int width, int height) {
        applet.setSize(width, height);
    }
}
